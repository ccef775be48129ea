#include "system/UniqueHandle_win32.h"
#include "system/WholeFile.h"
#include "system/WideText.h"

TReadOutcome ReadWholeFile(const std::string& path, std::string& bytes, size_t max_bytes) {
  bytes.clear();
  // Other readers may share the file; a writer may not, and while one writes, this fails.
  const TUniqueHandle file(CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) {
    // A folder cannot be opened as a file at all: it is there, but no regular file.
    const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
    const bool folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return folder ? TReadOutcome::Rejected : TReadOutcome::Missing;
  }
  // A pipe never ends and a device (NUL, CON, COM1 under any extension) is no file.
  if (GetFileType(file.Get()) != FILE_TYPE_DISK) return TReadOutcome::Rejected;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size)) return TReadOutcome::Failed;
  if (static_cast<uint64_t>(size.QuadPart) > max_bytes) return TReadOutcome::TooLarge;
  char buffer[65536];
  for (;;) {
    DWORD done = 0;
    if (!ReadFile(file.Get(), buffer, sizeof buffer, &done, nullptr)) return TReadOutcome::Failed;
    if (done == 0) return TReadOutcome::Read;
    if (done > max_bytes - bytes.size()) {  // grown since its size was read
      bytes.clear();
      return TReadOutcome::TooLarge;
    }
    bytes.append(buffer, done);
  }
}
