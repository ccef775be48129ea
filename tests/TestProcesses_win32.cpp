#include <windows.h>

#include <string>

#include "TestProcesses.h"

uint32_t OwnProcessId() { return GetCurrentProcessId(); }

uint32_t EndedProcessId() {
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 0;
  std::wstring command = L"\"" + std::wstring(system, length) + L"\\cmd.exe\" /c exit";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    return 0;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);  // the id is free only once no handle holds the process
  return process.dwProcessId;
}
