#include <windows.h>

#include "system/ComputerName.h"
#include "system/WideText.h"

std::string GetLocalComputerName() {
  // A NetBIOS name has at most MAX_COMPUTERNAME_LENGTH (15) characters; the buffer is generous.
  wchar_t name[201] = {};
  DWORD length = 199;
  if (!GetComputerNameW(name, &length) || length == 0) return "-";
  return WideToUtf8(std::wstring_view(name, length));
}
