#include <windows.h>

#include "core/FormatSettings.h"

std::string UserDecimalSeparator() {
  wchar_t wide[8] = {};
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, wide, 8);
  if (length <= 1) return ".";
  char utf8[32] = {};
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide, length - 1, utf8, sizeof utf8 - 1, nullptr, nullptr);
  return bytes > 0 ? std::string(utf8, static_cast<size_t>(bytes)) : ".";
}
