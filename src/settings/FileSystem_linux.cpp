#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "settings/FileSystem.h"
#include "system/UniqueFd_linux.h"

namespace {

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

class TPosixNewFile final : public TNewFile {
 public:
  TPosixNewFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  const std::string& Path() const override { return path_; }

  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t done = write(fd_.Get(), bytes.data(), bytes.size());
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(done));
    }
    return true;
  }

  bool FlushAndClose() override {
    const bool synced = fsync(fd_.Get()) == 0;
    return fd_.Close() && synced;
  }

 private:
  std::string path_;
  TUniqueFd fd_;
};

class TPosixFileSystem final : public TFileSystem {
 public:
  bool IsFile(const std::string& path) override {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
  }

  TReadOutcome ReadWholeFile(const std::string& path, std::string& bytes) override {
    return ::ReadWholeFile(path, bytes);
  }

  std::string ResolveLinks(const std::string& path) override {
    // Follows only links in the last component: a rename through a linked folder already
    // lands in the real folder. 40 is the kernel's own limit (path_resolution(7)).
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
      struct stat info {};
      if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
      std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
      const ssize_t length = readlink(current.c_str(), link.data(), link.size());
      if (length <= 0 || static_cast<size_t>(length) >= link.size()) return {};
      link.resize(static_cast<size_t>(length));
      current = link[0] == '/' ? link : Folder(current) + "/" + link;
    }
    return {};  // a loop of links (ELOOP)
  }

  bool CanWriteExisting(const std::string& target) override {
    TUniqueFd fd(open(target.c_str(), O_WRONLY | O_CLOEXEC));
    return fd.Valid() || errno == ENOENT;
  }

  std::unique_ptr<TNewFile> CreateTempBeside(const std::string& target) override {
    static std::atomic<unsigned> counter{0};
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string path =
          target + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
      // 0666 under the umask: a new file gets the bits a direct write would have given it.
      TUniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (!fd.Valid() && errno == EEXIST) continue;
      if (!fd.Valid()) return nullptr;
      if (exists) {
        // Owner first (only root may change it), then the bits, which chown may clear.
        if (fchown(fd.Get(), old.st_uid, old.st_gid) != 0) {
          // Not permitted for an ordinary user; the file stays the user's own.
        }
        if (fchmod(fd.Get(), old.st_mode & 07777) != 0) {
          unlink(path.c_str());
          return nullptr;
        }
      }
      return std::make_unique<TPosixNewFile>(path, fd.Release());
    }
    return nullptr;
  }

  bool MoveIntoPlace(const std::string& temp, const std::string& target) override {
    if (rename(temp.c_str(), target.c_str()) != 0) return false;
    // Make the rename itself durable (fsync(2): syncing a file does not sync its entry).
    TUniqueFd folder(open(Folder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Valid()) fsync(folder.Get());
    return true;
  }

  void Remove(const std::string& path) override { unlink(path.c_str()); }
};

}  // namespace

std::unique_ptr<TFileSystem> MakeFileSystem() { return std::make_unique<TPosixFileSystem>(); }
