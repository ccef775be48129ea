#include "settings/ReplaceFile_win32.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using TFiles = std::map<std::string, std::string>;

const char kTarget[] = "C:\\Prog\\prog.ini";
const char kNew[] = "C:\\Prog\\prog.ini.tmp8-0";
const char kBackup[] = "C:\\Prog\\prog.ini.tmp8-1";

// Files by name; Replace leaves them as ReplaceFileW's documentation says it does for the
// error it is set to fail with.
class TFakeReplaceSteps final : public TReplaceSteps {
 public:
  TFiles Files{{kTarget, "old"}, {kNew, "new"}};
  DWORD Error = ERROR_SUCCESS;
  std::set<std::string> MovesFailFrom;

  DWORD Replace(const std::string& target, const std::string& replacement,
                const std::string& backup) override {
    if (Error == ERROR_SUCCESS) {
      Files[backup] = Files[target];
      Files[target] = Files[replacement];
      Files.erase(replacement);
    } else if (Error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
      // The replaced file under the backup name, the replacement still under its own.
      Files[backup] = Files[target];
      Files.erase(target);
    }
    // Otherwise both keep their names (ERROR_UNABLE_TO_MOVE_REPLACEMENT with a backup name,
    // ERROR_UNABLE_TO_REMOVE_REPLACED, any other error).
    return Error;
  }
  bool Move(const std::string& from, const std::string& to) override {
    if (MovesFailFrom.count(from) > 0 || Files.count(from) == 0) return false;
    Files[to] = Files[from];
    Files.erase(from);
    return true;
  }
  bool Exists(const std::string& path) override { return Files.count(path) > 0; }
  void Remove(const std::string& path) override { Files.erase(path); }
};

TEST(ReplaceThroughBackup, EveryDocumentedFailureLeavesTheSettingsUnderTheirName) {
  struct Case {
    const char* name;
    DWORD error;
    std::set<std::string> moves_fail_from;
    bool replaced;
    TFiles after;  // before the caller removes the replacement
  };
  const Case cases[] = {
      {"success", ERROR_SUCCESS, {}, true, {{kTarget, "new"}}},
      {"1176: both keep their names",
       ERROR_UNABLE_TO_MOVE_REPLACEMENT,
       {},
       false,
       {{kTarget, "old"}, {kNew, "new"}}},
      {"1177: the move is finished",
       ERROR_UNABLE_TO_MOVE_REPLACEMENT_2,
       {},
       true,
       {{kTarget, "new"}}},
      {"1177: the old file is put back",
       ERROR_UNABLE_TO_MOVE_REPLACEMENT_2,
       {kNew},
       false,
       {{kTarget, "old"}, {kNew, "new"}}},
      {"1177: no move at all keeps the old file as the backup",
       ERROR_UNABLE_TO_MOVE_REPLACEMENT_2,
       {kNew, kBackup},
       false,
       {{kBackup, "old"}, {kNew, "new"}}},
      {"1175: both keep their names",
       ERROR_UNABLE_TO_REMOVE_REPLACED,
       {},
       false,
       {{kTarget, "old"}, {kNew, "new"}}},
      {"sharing violation", ERROR_SHARING_VIOLATION, {}, false, {{kTarget, "old"}, {kNew, "new"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeReplaceSteps steps;
    steps.Error = c.error;
    steps.MovesFailFrom = c.moves_fail_from;
    EXPECT_EQ(ReplaceThroughBackup(steps, kTarget, kNew, kBackup), c.replaced);
    EXPECT_EQ(steps.Files, c.after);
  }
}

TEST(ReplaceThroughBackup, ABackupLeftByAFailureIsRemovedWhenTheSettingsAreInPlace) {
  TFakeReplaceSteps steps;
  steps.Error = ERROR_UNABLE_TO_MOVE_REPLACEMENT;
  steps.Files[kBackup] = "old";  // a copy made before the failure
  EXPECT_FALSE(ReplaceThroughBackup(steps, kTarget, kNew, kBackup));
  EXPECT_EQ(steps.Files, (TFiles{{kTarget, "old"}, {kNew, "new"}}));
}

}  // namespace
