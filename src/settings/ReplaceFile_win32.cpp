#include "settings/ReplaceFile_win32.h"

bool ReplaceThroughBackup(TReplaceSteps& steps, const std::string& target,
                          const std::string& replacement, const std::string& backup) {
  const DWORD error = steps.Replace(target, replacement, backup);
  if (error == ERROR_SUCCESS) {
    steps.Remove(backup);
    return true;
  }
  // ERROR_UNABLE_TO_MOVE_REPLACEMENT_2: the old file is under the backup name, the new one,
  // with the old one's attributes and streams merged in, still under its own. Finish the move.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 && steps.Move(replacement, target)) {
    steps.Remove(backup);
    return true;
  }
  // Every other failure is documented to leave both files under their own names (with a backup
  // name given, ERROR_UNABLE_TO_MOVE_REPLACEMENT too); whatever was left, an old file that is
  // no longer under its name goes back there.
  if (steps.Exists(target)) {
    steps.Remove(backup);
  } else {
    steps.Move(backup, target);
  }
  return false;
}
