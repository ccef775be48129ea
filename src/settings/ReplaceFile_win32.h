#pragma once

#include <windows.h>

#include <string>

// The file operations of a replace through ReplaceFileW, behind an interface so that the
// recovery from its documented failure states is tested without Windows failing for real.
class TReplaceSteps {
 public:
  virtual ~TReplaceSteps() = default;
  // ReplaceFileW(target, replacement, backup): ERROR_SUCCESS, or the error it failed with.
  virtual DWORD Replace(const std::string& target, const std::string& replacement,
                        const std::string& backup) = 0;
  // MoveFileExW replacing what is at `to`, written through; false on failure.
  virtual bool Move(const std::string& from, const std::string& to) = 0;
  virtual bool Exists(const std::string& path) = 0;
  virtual void Remove(const std::string& path) = 0;
};

// Puts `replacement` in place of the existing file `target` with ReplaceFileW, which keeps the
// target's attributes, security descriptor and identity. `backup` is the name under which the
// old file may be left when the replace fails half-way: without one, ReplaceFileW may fail
// with no file left under the target's name (ERROR_UNABLE_TO_MOVE_REPLACEMENT). True when the
// target holds the new content; false when it holds the old one again, or, only when Windows
// refuses every move, when the old content is left under `backup`. `backup` is removed
// otherwise; `replacement` stays for the caller to remove after a failure.
bool ReplaceThroughBackup(TReplaceSteps& steps, const std::string& target,
                          const std::string& replacement, const std::string& backup);
