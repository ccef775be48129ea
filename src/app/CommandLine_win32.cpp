#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <memory>

#include "app/CommandLine.h"

namespace {

struct LocalFreeDeleter {
  void operator()(wchar_t** p) const { LocalFree(p); }
};

std::string WideToUtf8(const wchar_t* wide) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string utf8(static_cast<size_t>(bytes - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int, char**) {
  // The CRT's argv is in the ANSI code page; the wide command line keeps every character.
  int count = 0;
  std::unique_ptr<wchar_t*, LocalFreeDeleter> arguments(
      CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::string> result;
  for (int i = 1; arguments && i < count; ++i) result.push_back(WideToUtf8(arguments.get()[i]));
  return result;
}
