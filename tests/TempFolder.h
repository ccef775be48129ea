#pragma once

#include <string>
#include <string_view>

// A fresh folder under the system's temporary folder (GetTempPathW on Windows), removed with
// everything in it when the object goes. Paths are UTF-8.
class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const;  // Path() joined with `name`

 private:
  std::string path_;
};

// Small file helpers for tests; the paths are UTF-8.
bool WriteBytes(const std::string& path, std::string_view bytes);
std::string ReadBytes(const std::string& path);
bool FileExists(const std::string& path);
size_t CountFiles(const std::string& folder);
bool RemoveWritePermission(const std::string& path);  // Windows: the read-only attribute
bool CanAppend(const std::string& path);              // opens the file for writing
