#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <memory>

#include "app/CommandLine.h"
#include "system/WideText.h"

namespace {

struct TLocalFreeDeleter {
  void operator()(wchar_t** p) const { LocalFree(p); }
};

}  // namespace

std::vector<std::string> CommandLineArguments(int, char**) {
  // The CRT's argv is in the ANSI code page; the wide command line keeps every character.
  int count = 0;
  std::unique_ptr<wchar_t*, TLocalFreeDeleter> arguments(
      CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::string> result;
  for (int i = 1; arguments && i < count; ++i) result.push_back(WideToUtf8(arguments.get()[i]));
  return result;
}
