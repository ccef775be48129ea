#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "system/WholeFile.h"

// The file services the INI document needs, behind an interface so tests can fake them and
// inject faults. Paths are UTF-8. Nothing here blocks on a FIFO or writes through to a device.

// A file being written: a new temporary file, removed by its owner unless it was moved into
// place, or an existing file written over in place.
class TNewFile {
 public:
  virtual ~TNewFile() = default;
  virtual const std::string& Path() const = 0;
  // Writes all of `bytes`; false on any error (a full disk included).
  virtual bool Write(std::string_view bytes) = 0;
  // Flushes to the device and closes (a file written in place is first cut to what was
  // written); false when any step fails, which means the content cannot be trusted.
  virtual bool FlushAndClose() = 0;
};

// What a write to a file would meet.
enum class TWriteAccess {
  Missing,   // nothing is there: the write creates a new file
  Writable,  // a regular file that may be opened for writing
  Refused,   // anything else: a file that may not be written (read-only file or file system,
             // on Windows a file open elsewhere), a FIFO, a device, a socket, a folder
};

class TFileSystem {
 public:
  virtual ~TFileSystem() = default;

  // True when anything is at `path` (symbolic links followed): a file, a folder, a FIFO, a
  // device, a loop of links, or something that cannot be looked at. False only when nothing is.
  virtual bool Exists(const std::string& path) = 0;

  // Reads the whole regular file at `path`, at most `max_bytes` of it, into `bytes` (which it
  // replaces): see ReadWholeFile in system/WholeFile.h.
  virtual TReadOutcome ReadWholeFile(const std::string& path, std::string& bytes,
                                     size_t max_bytes) = 0;

  // The path whose file a write to `path` changes: symbolic links followed to the final
  // target (which may not exist yet). `path` itself when nothing needs following; empty when
  // the links cannot be followed (a loop).
  virtual std::string ResolveLinks(const std::string& path) = 0;

  // What a write to `target` (links already resolved) would meet; writes nothing.
  virtual TWriteAccess CheckWritable(const std::string& target) = 0;

  // Creates an empty temporary file in the folder of `target` (see settings/TempFiles.h), with
  // `target`'s permission bits, owner and group when it exists (the group alone when the owner
  // cannot be kept). First removes the temporary files of `target` whose saving process has
  // ended, so killed saves do not pile up; only while `target` exists, since without it one of
  // them may hold the only copy of the settings (a backup that could not be put back). Null on
  // failure; `write_in_place` then says whether a direct write of `target` would not have met that
  // failure: the folder refuses this user new files, or the new file cannot take the old one's
  // owner and mode. A full disk, a missing folder and the like say false.
  virtual std::unique_ptr<TNewFile> CreateTempBeside(const std::string& target,
                                                     bool& write_in_place) = 0;

  // Opens the existing regular file `target` to be written over from its start, keeping what
  // the file is (mode, owner, links to it). Null when it is no regular file or cannot be
  // opened for writing.
  virtual std::unique_ptr<TNewFile> OpenInPlace(const std::string& target) = 0;

  // Puts the closed temporary file `temp` in place of `target` in one step, so a reader sees
  // the old file or the new one, never a mix. On failure `target` is unchanged.
  virtual bool MoveIntoPlace(const std::string& temp, const std::string& target) = 0;

  // Removes a file; used for temporary files that were not moved into place.
  virtual void Remove(const std::string& path) = 0;
};

// The machine's file system, made once by the platform.
std::unique_ptr<TFileSystem> MakeFileSystem();
