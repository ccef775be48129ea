#include "watch/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kBufferBytes = 1 << 16;
// A piece at least this large goes to the file as it is, without a copy into the buffer.
constexpr size_t kDirectBytes = 1 << 14;

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  return "not a regular file";
}

// The file that writing `path` replaces: `path` itself, or the target of its symbolic link.
// Empty with `error` set when that is anything but a regular file or a new one.
std::string PlaceToWrite(const std::string& path, std::string& error) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return path;
    error = path + ": " + std::strerror(errno);
    return {};
  }
  std::string target = path;
  if (S_ISLNK(info.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr || stat(resolved, &info) != 0) {
      error = path + ": a symbolic link to nothing that can be written; nothing written";
      return {};
    }
    target = resolved;
  }
  if (!S_ISREG(info.st_mode)) {
    error = path + ": " + KindOf(info.st_mode) + ", not a regular file; nothing written";
    return {};
  }
  return target;
}

}  // namespace

TOutputFile::~TOutputFile() {
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool TOutputFile::Open(const std::string& path, std::string& error) {
  path_ = PlaceToWrite(path, error);
  if (path_.empty()) return false;
  // node_exporter reads only *.prom files, so the temporary name must not end in .prom.
  std::string temporary = path_ + ".XXXXXX";
  fd_ = mkstemp(temporary.data());
  if (fd_ < 0) {
    error = path + ": cannot create a temporary file beside it: " + std::strerror(errno);
    return false;
  }
  temporary_ = std::move(temporary);
  if (fchmod(fd_, 0644) != 0) error_ = errno;
  return true;
}

void TOutputFile::Write(std::string_view text) {
  if (text.size() >= kDirectBytes) {
    Flush();  // what came before it goes first
    WriteOut(text);
    return;
  }
  buffer_ += text;
  if (buffer_.size() >= kBufferBytes) Flush();
}

void TOutputFile::WriteOut(std::string_view text) {
  if (error_ == 0 && !WriteAll(fd_, text)) error_ = errno != 0 ? errno : EIO;
}

bool TOutputFile::Flush() {
  WriteOut(buffer_);
  buffer_.clear();
  return error_ == 0;
}

bool TOutputFile::Commit(std::string& error) {
  const bool written = Flush() && fsync(fd_) == 0;
  const int saved_errno = error_ != 0 ? error_ : errno;
  const bool closed = close(fd_) == 0;
  fd_ = -1;
  if (!written || !closed || rename(temporary_.c_str(), path_.c_str()) != 0) {
    error = path_ + ": " + std::strerror(written && closed ? errno : saved_errno);
    return false;  // the destructor removes the temporary file
  }
  temporary_.clear();
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view text, std::string& error) {
  TOutputFile file;
  if (!file.Open(path, error)) return false;
  file.Write(text);
  return file.Commit(error);
}
