#include <windows.h>

#include <optional>
#include <string>

#include "core/FormatSettings.h"
#include "system/CodePage.h"
#include "system/System.h"
#include "system/WideText.h"

namespace {

bool IsUsable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

class TWin32System final : public TSystem {
 public:
  TWin32System(std::chrono::steady_clock::time_point startup, TCodePage& code_page)
      : startup_(startup), code_page_(code_page) {}

  std::string ModulePath() override {
    // GetModuleFileNameW truncates silently when the buffer is too small: grow until it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length =
          GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
      if (length == 0) return {};
      if (length < path.size()) {
        path.resize(length);
        return WideToUtf8(path);
      }
      if (path.size() >= 32768) return {};
      path.resize(path.size() * 2);
    }
  }

  std::string ComputerName() override {
    // A NetBIOS name has at most MAX_COMPUTERNAME_LENGTH (15) characters; the buffer is generous.
    wchar_t name[201] = {};
    DWORD length = 199;
    if (!GetComputerNameW(name, &length) || length == 0) return "-";
    return WideToUtf8(std::wstring_view(name, length));
  }

  TClockReading ReadLocalClock() override { return LocalClockNow(); }
  TClockReading ReadUtcClock() override { return UtcClockNow(); }

  void WriteLine(std::string_view utf8_line) override {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!IsUsable(output)) return;
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(output, &mode)) {
      const std::wstring wide = Utf8ToWide(std::string(utf8_line) + "\r\n");
      WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
      return;
    }
    const std::string bytes = code_page_.Utf8ToAnsi(utf8_line) + "\r\n";
    WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }

  std::chrono::steady_clock::time_point SteadyNow() override {
    return std::chrono::steady_clock::now();
  }
  std::chrono::milliseconds SinceStartup() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyNow() - startup_);
  }

  const std::string& DecimalSeparator() override {
    if (!decimal_separator_) decimal_separator_ = UserDecimalSeparator();
    return *decimal_separator_;
  }

  void Sleep(std::chrono::milliseconds duration) override {
    ::Sleep(static_cast<DWORD>(duration.count()));
  }

 private:
  std::chrono::steady_clock::time_point startup_;
  TCodePage& code_page_;
  std::optional<std::string> decimal_separator_;
};

}  // namespace

void PrepareStandardOutput() {
  if (IsUsable(GetStdHandle(STD_OUTPUT_HANDLE))) return;  // redirected to a file or pipe
  // A windowed program started from a console has no output of its own: borrow the console.
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (IsUsable(console)) SetStdHandle(STD_OUTPUT_HANDLE, console);
}

std::unique_ptr<TSystem> MakeSystem(std::chrono::steady_clock::time_point startup,
                                    TCodePage& code_page) {
  return std::make_unique<TWin32System>(startup, code_page);
}
