#pragma once

#include <string>
#include <string_view>

// The conversions behind AnsiToUtf8/Utf8ToAnsi for a named character set (nl_langinfo
// CODESET form), so tests can pick one without installing a locale. UTF-8 and ASCII pass
// bytes unchanged; other sets go through iconv, with a character the target lacks replaced
// ("?" or a transliteration) and an invalid source byte read as U+FFFD.
std::string ConvertFromCodeset(std::string_view text, const char* codeset);
std::string ConvertToCodeset(std::string_view utf8, const char* codeset);

// The locale's character set, loaded (setlocale LC_CTYPE) on the first call: only text outside
// ASCII, and the window, need it.
const char* LocaleCodeset();
