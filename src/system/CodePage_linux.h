#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "system/CodePage.h"

// The conversions for a named character set (nl_langinfo CODESET form). UTF-8 and ASCII pass
// bytes unchanged; other sets go through iconv, with a character the target lacks replaced
// ("?" or a transliteration) and an invalid source byte read as U+FFFD.
std::string ConvertFromCodeset(std::string_view text, const char* codeset);
std::string ConvertToCodeset(std::string_view utf8, const char* codeset);

// The locale's character set, or a named one (tests). The locale's set is loaded (setlocale
// LC_CTYPE) only when text outside ASCII first needs it: every locale character set is a
// superset of ASCII, so a batch run with ASCII settings never loads the character tables.
class TLocaleCodePage final : public TCodePage {
 public:
  TLocaleCodePage() = default;
  explicit TLocaleCodePage(std::string codeset) : codeset_(std::move(codeset)) {}

  std::string AnsiToUtf8(std::string_view ansi) override;
  std::string Utf8ToAnsi(std::string_view utf8) override;

 private:
  const char* Codeset();

  std::optional<std::string> codeset_;
};
