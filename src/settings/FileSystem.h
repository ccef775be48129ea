#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "system/WholeFile.h"

// The file services the INI document needs, behind an interface so tests can fake them and
// inject faults. Paths are UTF-8.

// A new file being written; removed by its owner unless it was moved into place.
class TNewFile {
 public:
  virtual ~TNewFile() = default;
  virtual const std::string& Path() const = 0;
  // Writes all of `bytes`; false on any error (a full disk included).
  virtual bool Write(std::string_view bytes) = 0;
  // Flushes to the device and closes; false when either fails, which means the content
  // cannot be trusted.
  virtual bool FlushAndClose() = 0;
};

class TFileSystem {
 public:
  virtual ~TFileSystem() = default;

  // True when `path` names an existing file (a folder does not count).
  virtual bool IsFile(const std::string& path) = 0;

  // Reads the whole file into `bytes` (which it replaces). Windows shares the open file with
  // other readers only, so it fails while another process writes it.
  virtual TReadOutcome ReadWholeFile(const std::string& path, std::string& bytes) = 0;

  // The path whose file a write to `path` changes: symbolic links followed to the final
  // target (which may not exist yet). `path` itself when nothing needs following.
  virtual std::string ResolveLinks(const std::string& path) = 0;

  // False when an existing file at `target` cannot be opened for writing (read-only file or
  // file system, or, on Windows, open by another process). True when it does not exist.
  virtual bool CanWriteExisting(const std::string& target) = 0;

  // Creates an empty temporary file in the folder of `target`, with `target`'s permission
  // bits when it exists. Null on failure (a read-only or missing folder).
  virtual std::unique_ptr<TNewFile> CreateTempBeside(const std::string& target) = 0;

  // Puts the closed temporary file `temp` in place of `target` in one step, so a reader sees
  // the old file or the new one, never a mix. On failure `target` is unchanged.
  virtual bool MoveIntoPlace(const std::string& temp, const std::string& target) = 0;

  // Removes a file; used for temporary files that were not moved into place.
  virtual void Remove(const std::string& path) = 0;
};

// The machine's file system, made once by the platform.
std::unique_ptr<TFileSystem> MakeFileSystem();
