#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "settings/FileSystem.h"

// An in-memory file system with faults to inject. Files maps a path to its bytes; temporary
// files appear in it while they exist, so a test sees anything left behind.
class TFakeFileSystem final : public TFileSystem {
 public:
  std::map<std::string, std::string> Files;
  std::map<std::string, std::string> Links;  // link path -> target path
  std::set<std::string> Others;              // no regular file: FIFOs, devices, folders
  std::set<std::string> ReadOnlyFiles;       // CheckWritable refuses them, OpenInPlace too
  std::set<std::string> UnreadableFiles;     // reads fail after ReadFailsAfter bytes
  size_t ReadFailsAfter = 0;
  bool FolderReadOnly = false;            // no temporary file can be created: refused
  bool FolderFull = false;                // no temporary file can be created: no space
  std::optional<size_t> WriteFailsAfter;  // the write keeps that many bytes, then fails
  bool FlushFails = false;
  bool MoveFails = false;
  int TempFilesCreated = 0;
  int InPlaceWrites = 0;
  std::vector<std::string>* Events = nullptr;  // "read PATH" for each read, when set

  bool Exists(const std::string& path) override;
  TReadOutcome ReadWholeFile(const std::string& path, std::string& bytes,
                             size_t max_bytes) override;
  std::string ResolveLinks(const std::string& path) override;
  TWriteAccess CheckWritable(const std::string& target) override;
  std::unique_ptr<TNewFile> CreateTempBeside(const std::string& target,
                                             bool& write_in_place) override;
  std::unique_ptr<TNewFile> OpenInPlace(const std::string& target) override;
  bool MoveIntoPlace(const std::string& temp, const std::string& target) override;
  void Remove(const std::string& path) override;
};
