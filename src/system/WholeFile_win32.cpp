#include "system/UniqueHandle_win32.h"
#include "system/WholeFile.h"
#include "system/WideText.h"

TReadOutcome ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  // Other readers may share the file; a writer may not, and while one writes, this fails.
  const TUniqueHandle file(CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return TReadOutcome::Missing;
  char buffer[65536];
  for (;;) {
    DWORD done = 0;
    if (!ReadFile(file.Get(), buffer, sizeof buffer, &done, nullptr)) return TReadOutcome::Failed;
    if (done == 0) return TReadOutcome::Read;
    bytes.append(buffer, done);
  }
}
