#include <windows.h>

#include <atomic>
#include <string>

#include "settings/FileSystem.h"
#include "system/UniqueHandle_win32.h"
#include "system/WideText.h"

namespace {

class TWin32NewFile final : public TNewFile {
 public:
  TWin32NewFile(std::string path, HANDLE handle) : path_(std::move(path)), handle_(handle) {}
  const std::string& Path() const override { return path_; }

  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const DWORD chunk = bytes.size() > (1u << 20) ? (1u << 20) : static_cast<DWORD>(bytes.size());
      DWORD done = 0;
      if (!WriteFile(handle_.Get(), bytes.data(), chunk, &done, nullptr) || done == 0) {
        return false;
      }
      bytes.remove_prefix(done);
    }
    return true;
  }

  bool FlushAndClose() override {
    const bool flushed = FlushFileBuffers(handle_.Get()) != FALSE;
    return handle_.Close() && flushed;
  }

 private:
  std::string path_;
  TUniqueHandle handle_;
};

class TWin32FileSystem final : public TFileSystem {
 public:
  bool IsFile(const std::string& path) override {
    const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  TReadOutcome ReadWholeFile(const std::string& path, std::string& bytes) override {
    return ::ReadWholeFile(path, bytes);
  }

  std::string ResolveLinks(const std::string& path) override {
    // A symbolic link is replaced through its final target, as a direct write would have
    // written through it. Without a file there is nothing to follow.
    TUniqueHandle file(CreateFileW(Utf8ToWide(path).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid() || !IsSymbolicLink(path)) return path;
    std::wstring final_path(32768, L'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(file.Get(), final_path.data(), 32768, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= 32768) return path;
    final_path.resize(length);
    return WideToUtf8(final_path);
  }

  bool CanWriteExisting(const std::string& target) override {
    TUniqueHandle file(CreateFileW(Utf8ToWide(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Valid()) return true;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND;
  }

  std::unique_ptr<TNewFile> CreateTempBeside(const std::string& target) override {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string path = target + ".tmp" + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(counter.fetch_add(1));
      // Readers may look at it; nobody else may write it while it is being written.
      HANDLE handle = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle != INVALID_HANDLE_VALUE) return std::make_unique<TWin32NewFile>(path, handle);
      if (GetLastError() != ERROR_FILE_EXISTS) return nullptr;
    }
    return nullptr;
  }

  bool MoveIntoPlace(const std::string& temp, const std::string& target) override {
    const std::wstring wide_temp = Utf8ToWide(temp);
    const std::wstring wide_target = Utf8ToWide(target);
    // ReplaceFileW keeps the replaced file's attributes and security descriptor; a new file
    // takes the folder's, as a direct create would.
    if (IsFile(target)) {
      return ReplaceFileW(wide_target.c_str(), wide_temp.c_str(), nullptr,
                          REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != FALSE;
    }
    return MoveFileExW(wide_temp.c_str(), wide_target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
  }

  void Remove(const std::string& path) override { DeleteFileW(Utf8ToWide(path).c_str()); }

 private:
  static bool IsSymbolicLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  }
};

}  // namespace

std::unique_ptr<TFileSystem> MakeFileSystem() { return std::make_unique<TWin32FileSystem>(); }
