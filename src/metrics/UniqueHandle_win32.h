#pragma once

#include <windows.h>

// Owns one Win32 handle (null or INVALID_HANDLE_VALUE: none) and closes it.
class TUniqueHandle {
 public:
  explicit TUniqueHandle(HANDLE handle) : Handle(handle) {}
  TUniqueHandle(const TUniqueHandle&) = delete;
  TUniqueHandle& operator=(const TUniqueHandle&) = delete;
  ~TUniqueHandle() {
    if (Handle != nullptr && Handle != INVALID_HANDLE_VALUE) CloseHandle(Handle);
  }
  HANDLE Get() const { return Handle; }

 private:
  HANDLE Handle;
};
