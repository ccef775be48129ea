#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "settings/FileSystem.h"
#include "settings/ReplaceFile_win32.h"
#include "settings/TempFiles.h"
#include "system/UniqueHandle_win32.h"
#include "system/WideText.h"

namespace {

std::wstring Wide(const std::string& path) { return Utf8ToWide(path); }

size_t NameStart(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? 0 : separator + 1;
}

std::string NextTempPath(const std::string& target) {
  static std::atomic<uint32_t> counter{0};
  return TempFilePath(target, GetCurrentProcessId(), counter.fetch_add(1));
}

bool IsRegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

// Opens an existing file for writing, shared with readers only; invalid unless it is a file on
// a disk (a pipe or a device such as NUL or COM1 is not). Sets `missing` when nothing is there.
TUniqueHandle OpenForWriting(const std::string& path, bool& missing) {
  TUniqueHandle file(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  missing = !file.Valid() && GetLastError() == ERROR_FILE_NOT_FOUND;
  if (file.Valid() && GetFileType(file.Get()) != FILE_TYPE_DISK) file.Close();
  return TUniqueHandle(file.Release());
}

// A process that has ended: OpenProcess knows no such id (ERROR_INVALID_PARAMETER), or its
// object is signalled while someone still holds it. Another user's process may refuse to be
// opened; it counts as running.
bool ProcessEnded(DWORD pid) {
  const TUniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
  if (!process.Valid()) return GetLastError() == ERROR_INVALID_PARAMETER;
  return WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
}

struct TFindCloser {
  void operator()(HANDLE find) const { FindClose(find); }
};

void RemoveTempsOfEndedSaves(const std::string& target) {
  WIN32_FIND_DATAW entry{};
  HANDLE first = FindFirstFileW(Wide(target + ".tmp*").c_str(), &entry);
  if (first == INVALID_HANDLE_VALUE) return;
  const std::unique_ptr<void, TFindCloser> find(first);
  const std::string folder = target.substr(0, NameStart(target));
  const std::string name = target.substr(NameStart(target));
  do {
    const std::string found = WideToUtf8(entry.cFileName);
    const std::optional<uint32_t> owner = TempFileOwner(name, found);
    if (owner && ProcessEnded(*owner)) DeleteFileW(Wide(folder + found).c_str());
  } while (FindNextFileW(find.get(), &entry));
}

class TWin32NewFile final : public TNewFile {
 public:
  // `in_place`: an existing file written from its start, cut to the new length at the end.
  TWin32NewFile(std::string path, HANDLE handle, bool in_place)
      : path_(std::move(path)), handle_(handle), in_place_(in_place) {}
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
    const bool cut = !in_place_ || SetEndOfFile(handle_.Get()) != FALSE;
    const bool flushed = FlushFileBuffers(handle_.Get()) != FALSE;
    return handle_.Close() && cut && flushed;
  }

 private:
  std::string path_;
  TUniqueHandle handle_;
  bool in_place_;
};

class TWin32ReplaceSteps final : public TReplaceSteps {
 public:
  DWORD Replace(const std::string& target, const std::string& replacement,
                const std::string& backup) override {
    const BOOL replaced =
        ReplaceFileW(Wide(target).c_str(), Wide(replacement).c_str(), Wide(backup).c_str(),
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    return replaced ? ERROR_SUCCESS : GetLastError();
  }
  bool Move(const std::string& from, const std::string& to) override {
    return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
  }
  bool Exists(const std::string& path) override {
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  void Remove(const std::string& path) override { DeleteFileW(Wide(path).c_str()); }
};

class TWin32FileSystem final : public TFileSystem {
 public:
  bool Exists(const std::string& path) override {
    if (GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  }

  TReadOutcome ReadWholeFile(const std::string& path, std::string& bytes,
                             size_t max_bytes) override {
    return ::ReadWholeFile(path, bytes, max_bytes);
  }

  std::string ResolveLinks(const std::string& path) override {
    // A symbolic link is replaced through its final target, as a direct write would have
    // written through it. Without a file there is nothing to follow.
    TUniqueHandle file(CreateFileW(Wide(path).c_str(), 0,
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

  TWriteAccess CheckWritable(const std::string& target) override {
    bool missing = false;
    if (OpenForWriting(target, missing).Valid()) return TWriteAccess::Writable;
    return missing ? TWriteAccess::Missing : TWriteAccess::Refused;
  }

  std::unique_ptr<TNewFile> CreateTempBeside(const std::string& target,
                                             bool& write_in_place) override {
    write_in_place = false;
    if (GetFileAttributesW(Wide(target).c_str()) != INVALID_FILE_ATTRIBUTES) {
      RemoveTempsOfEndedSaves(target);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string path = NextTempPath(target);
      // Readers may look at it; nobody else may write it while it is being written.
      HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        return std::make_unique<TWin32NewFile>(path, handle, false);
      }
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS) {
        write_in_place = error == ERROR_ACCESS_DENIED;
        return nullptr;
      }
    }
    return nullptr;
  }

  std::unique_ptr<TNewFile> OpenInPlace(const std::string& target) override {
    bool missing = false;
    TUniqueHandle file = OpenForWriting(target, missing);
    if (!file.Valid()) return nullptr;
    return std::make_unique<TWin32NewFile>(target, file.Release(), true);
  }

  bool MoveIntoPlace(const std::string& temp, const std::string& target) override {
    // ReplaceFileW keeps the replaced file's attributes and security descriptor; a new file
    // takes the folder's, as a direct create would.
    if (IsRegularFile(target)) {
      TWin32ReplaceSteps steps;
      return ReplaceThroughBackup(steps, target, temp, NextTempPath(target));
    }
    return MoveFileExW(Wide(temp).c_str(), Wide(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
  }

  void Remove(const std::string& path) override { DeleteFileW(Wide(path).c_str()); }

 private:
  static bool IsSymbolicLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  }
};

}  // namespace

std::unique_ptr<TFileSystem> MakeFileSystem() { return std::make_unique<TWin32FileSystem>(); }
