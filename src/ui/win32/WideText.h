#pragma once

#include <string>
#include <string_view>

// UTF-8 (text in memory) to and from UTF-16 (the W functions), at the Win32 edge.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);
