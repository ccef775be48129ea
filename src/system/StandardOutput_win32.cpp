#include <windows.h>

#include <string>

#include "system/CodePage.h"
#include "system/StandardOutput.h"
#include "system/WideText.h"

namespace {

HANDLE g_output = nullptr;

bool IsUsable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

}  // namespace

void PrepareStandardOutput() {
  g_output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (IsUsable(g_output)) return;  // redirected to a file or pipe
  // A windowed program started from a console has no output of its own: borrow the console.
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  g_output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
}

void WriteStandardOutputLine(std::string_view utf8_line) {
  if (!IsUsable(g_output)) return;
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(g_output, &mode)) {
    const std::wstring wide = Utf8ToWide(std::string(utf8_line) + "\r\n");
    WriteConsoleW(g_output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  const std::string bytes = Utf8ToAnsi(utf8_line) + "\r\n";
  WriteFile(g_output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}
