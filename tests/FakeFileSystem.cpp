#include "FakeFileSystem.h"

namespace {

class TFakeNewFile final : public TNewFile {
 public:
  TFakeNewFile(TFakeFileSystem& files, std::string path) : files_(files), path_(std::move(path)) {}
  const std::string& Path() const override { return path_; }

  bool Write(std::string_view bytes) override {
    std::string& content = files_.Files[path_];
    if (files_.WriteFailsAfter && content.size() + bytes.size() > *files_.WriteFailsAfter) {
      content.append(bytes.substr(0, *files_.WriteFailsAfter - content.size()));
      return false;
    }
    content.append(bytes);
    return true;
  }

  bool FlushAndClose() override { return !files_.FlushFails; }

 private:
  TFakeFileSystem& files_;
  std::string path_;
};

}  // namespace

bool TFakeFileSystem::Exists(const std::string& path) {
  const std::string target = ResolveLinks(path);
  return Files.count(target) > 0 || Others.count(target) > 0;
}

TReadOutcome TFakeFileSystem::ReadWholeFile(const std::string& path, std::string& bytes,
                                            size_t max_bytes) {
  if (Events != nullptr) Events->push_back("read " + path);
  bytes.clear();
  const std::string target = ResolveLinks(path);
  if (Others.count(target) > 0) return TReadOutcome::Rejected;
  const auto file = Files.find(target);
  if (file == Files.end()) return TReadOutcome::Missing;
  if (file->second.size() > max_bytes) return TReadOutcome::Rejected;
  bytes = file->second;
  if (UnreadableFiles.count(path) == 0) return TReadOutcome::Read;
  if (bytes.size() > ReadFailsAfter) bytes.resize(ReadFailsAfter);
  return TReadOutcome::Failed;
}

std::string TFakeFileSystem::ResolveLinks(const std::string& path) {
  const auto link = Links.find(path);
  return link == Links.end() ? path : link->second;
}

TWriteAccess TFakeFileSystem::CheckWritable(const std::string& target) {
  if (Others.count(target) > 0 || ReadOnlyFiles.count(target) > 0) return TWriteAccess::Refused;
  return Files.count(target) > 0 ? TWriteAccess::Writable : TWriteAccess::Missing;
}

std::unique_ptr<TNewFile> TFakeFileSystem::CreateTempBeside(const std::string& target,
                                                            bool& write_in_place) {
  write_in_place = FolderReadOnly;
  if (FolderReadOnly || FolderFull) return nullptr;
  const std::string path = target + ".tmp" + std::to_string(++TempFilesCreated);
  Files[path];
  return std::make_unique<TFakeNewFile>(*this, path);
}

std::unique_ptr<TNewFile> TFakeFileSystem::OpenInPlace(const std::string& target) {
  if (Files.count(target) == 0 || ReadOnlyFiles.count(target) > 0) return nullptr;
  ++InPlaceWrites;
  Files[target].clear();
  return std::make_unique<TFakeNewFile>(*this, target);
}

bool TFakeFileSystem::MoveIntoPlace(const std::string& temp, const std::string& target) {
  if (MoveFails) return false;
  // As rename(2): whatever was there (a device too) is replaced by a regular file.
  Others.erase(target);
  Files[target] = Files[temp];
  Files.erase(temp);
  return true;
}

void TFakeFileSystem::Remove(const std::string& path) { Files.erase(path); }
