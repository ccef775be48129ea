#pragma once

#include <string>
#include <string_view>

// UTF-8 <-> UTF-16 for the Win32 W functions (Windows build only). Invalid input is replaced
// by U+FFFD, as MultiByteToWideChar and WideCharToMultiByte do with CP_UTF8.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// The same for any Windows code page (CP_ACP is 0), with the system's default replacement for
// characters the code page lacks.
std::wstring CodePageToWide(unsigned code_page, std::string_view text);
std::string WideToCodePage(unsigned code_page, std::wstring_view wide);
