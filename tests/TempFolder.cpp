#include "TempFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace {

fs::path FromUtf8(std::string_view path) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

std::string ToUtf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace

TTempFolder::TTempFolder() {
  std::random_device random;
  std::error_code error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path(error) / ("vc-test-" + std::to_string(random()));
    if (fs::create_directory(candidate, error)) {
      path_ = ToUtf8(candidate);
      return;
    }
  }
}

TTempFolder::~TTempFolder() {
  if (path_.empty()) return;
  std::error_code error;
  // Read-only entries (Windows attribute) would stop remove_all: make everything writable. A
  // link is passed over: permissions would follow it and change its target (a test's link to
  // /dev/null, run as root, would leave /dev/null mode 0766).
  for (const auto& entry : fs::recursive_directory_iterator(FromUtf8(path_), error)) {
    if (entry.is_symlink(error) || error) continue;
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::remove_all(FromUtf8(path_), error);
}

std::string TTempFolder::File(std::string_view name) const {
  return ToUtf8(FromUtf8(path_) / FromUtf8(name));
}

bool WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(FromUtf8(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(FromUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(FromUtf8(path), error);
}

size_t CountFiles(const std::string& folder) {
  std::error_code error;
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(FromUtf8(folder), error)) {
    (void)entry;
    ++count;
  }
  return count;
}

bool RemoveWritePermission(const std::string& path) {
  std::error_code error;
  fs::permissions(FromUtf8(path),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove, error);
  return !error;
}

bool CanAppend(const std::string& path) {
  return std::ofstream(FromUtf8(path), std::ios::app).is_open();
}
