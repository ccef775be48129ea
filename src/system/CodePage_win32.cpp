#include <windows.h>

#include "system/CodePage.h"
#include "system/WideText.h"

namespace {

// Both directions go through UTF-16, the only form the code page functions convert between.
// Characters the ANSI code page lacks get the system's best-fit or default character, which
// is what WideCharToMultiByte does without flags.
class TAnsiCodePage final : public TCodePage {
 public:
  std::string AnsiToUtf8(std::string_view ansi) override {
    return WideToUtf8(CodePageToWide(CP_ACP, ansi));
  }
  std::string Utf8ToAnsi(std::string_view utf8) override {
    return WideToCodePage(CP_ACP, Utf8ToWide(utf8));
  }
};

}  // namespace

std::unique_ptr<TCodePage> MakeCodePage() { return std::make_unique<TAnsiCodePage>(); }
