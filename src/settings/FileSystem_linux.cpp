#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <string>

#include "settings/FileSystem.h"
#include "settings/TempFiles.h"
#include "system/UniqueFd_linux.h"

namespace {

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens `path` when it is a regular file; invalid for anything else. A FIFO is neither waited
// for (O_NONBLOCK) nor kept, and a device is not opened at all unless swapped in meanwhile.
TUniqueFd OpenRegular(const std::string& path, int flags) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return TUniqueFd();
  TUniqueFd fd(open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid() || fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      fcntl(fd.Get(), F_SETFL, 0) != 0) {
    return TUniqueFd();
  }
  return TUniqueFd(fd.Release());
}

// Removes the temporary files of `target` whose saving process is gone (killed mid-save):
// kill(2) with signal 0 answers ESRCH for no such process, EPERM for another user's.
void RemoveTempsOfEndedSaves(const std::string& target) {
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(Folder(target).c_str()), closedir);
  if (!folder) return;
  const std::string name = FileName(target);
  while (const dirent* entry = readdir(folder.get())) {
    const std::optional<uint32_t> owner = TempFileOwner(name, entry->d_name);
    if (owner && kill(static_cast<pid_t>(*owner), 0) != 0 && errno == ESRCH) {
      unlinkat(dirfd(folder.get()), entry->d_name, 0);
    }
  }
}

// Gives the new file what a direct write would have left the old one: owner and group (only
// root may give a file away; anyone may hand it to a group of their own), then the bits,
// which a change of owner may clear.
bool KeepOwnerAndMode(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0 &&
      fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Neither: the file stays the user's own, as any file the user creates.
  }
  return fchmod(fd, old.st_mode & 07777) == 0;
}

class TPosixNewFile final : public TNewFile {
 public:
  // `in_place`: an existing file written from its start, cut to the new length at the end.
  TPosixNewFile(std::string path, int fd, bool in_place)
      : path_(std::move(path)), fd_(fd), in_place_(in_place) {}
  const std::string& Path() const override { return path_; }

  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t done = write(fd_.Get(), bytes.data(), bytes.size());
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(done));
      written_ += static_cast<off_t>(done);
    }
    return true;
  }

  bool FlushAndClose() override {
    const bool cut = !in_place_ || ftruncate(fd_.Get(), written_) == 0;
    const bool synced = fsync(fd_.Get()) == 0;
    return fd_.Close() && cut && synced;
  }

 private:
  std::string path_;
  TUniqueFd fd_;
  bool in_place_;
  off_t written_ = 0;
};

class TPosixFileSystem final : public TFileSystem {
 public:
  bool Exists(const std::string& path) override {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
  }

  TReadOutcome ReadWholeFile(const std::string& path, std::string& bytes,
                             size_t max_bytes) override {
    return ::ReadWholeFile(path, bytes, max_bytes);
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

  TWriteAccess CheckWritable(const std::string& target) override {
    struct stat info {};
    if (stat(target.c_str(), &info) != 0) {
      return errno == ENOENT ? TWriteAccess::Missing : TWriteAccess::Refused;
    }
    return OpenRegular(target, O_WRONLY).Valid() ? TWriteAccess::Writable : TWriteAccess::Refused;
  }

  std::unique_ptr<TNewFile> CreateTempBeside(const std::string& target,
                                             bool& write_in_place) override {
    static std::atomic<uint32_t> counter{0};
    write_in_place = false;
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists) RemoveTempsOfEndedSaves(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string path =
          TempFilePath(target, static_cast<uint32_t>(getpid()), counter.fetch_add(1));
      // 0666 under the umask: a new file gets the bits a direct write would have given it.
      TUniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (!fd.Valid() && errno == EEXIST) continue;
      if (!fd.Valid()) {
        write_in_place = errno == EACCES || errno == EPERM;
        return nullptr;
      }
      if (exists && !KeepOwnerAndMode(fd.Get(), old)) {
        unlink(path.c_str());
        write_in_place = true;
        return nullptr;
      }
      return std::make_unique<TPosixNewFile>(path, fd.Release(), false);
    }
    return nullptr;
  }

  std::unique_ptr<TNewFile> OpenInPlace(const std::string& target) override {
    TUniqueFd fd = OpenRegular(target, O_WRONLY);
    if (!fd.Valid()) return nullptr;
    return std::make_unique<TPosixNewFile>(target, fd.Release(), true);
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
