#include <windows.h>

#include "system/ComputerName.h"

std::string GetLocalComputerName() {
  // A NetBIOS name has at most MAX_COMPUTERNAME_LENGTH (15) characters; the buffer is generous.
  wchar_t name[201] = {};
  DWORD length = 199;
  if (!GetComputerNameW(name, &length) || length == 0) return "-";
  char utf8[801] = {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(length), utf8,
                                        sizeof utf8 - 1, nullptr, nullptr);
  return bytes > 0 ? std::string(utf8, static_cast<size_t>(bytes)) : "-";
}
