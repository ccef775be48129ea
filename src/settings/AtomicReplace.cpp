#include "settings/AtomicReplace.h"

#include <memory>

bool ReplaceFileContents(TFileSystem& files, const std::string& path, std::string_view bytes) {
  const std::string target = files.ResolveLinks(path);
  if (target.empty() || !files.CanWriteExisting(target)) return false;
  std::unique_ptr<TNewFile> temp = files.CreateTempBeside(target);
  if (!temp) return false;
  const std::string temp_path = temp->Path();
  const bool written = temp->Write(bytes) && temp->FlushAndClose();
  temp.reset();
  if (written && files.MoveIntoPlace(temp_path, target)) return true;
  files.Remove(temp_path);
  return false;
}
