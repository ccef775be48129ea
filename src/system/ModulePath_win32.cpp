#include <windows.h>

#include <string>

#include "system/ModulePath.h"
#include "system/WideText.h"

std::string ModulePath() {
  // GetModuleFileNameW truncates silently when the buffer is too small: grow until it fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return WideToUtf8(path);
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}
