#pragma once

#include <string>
#include <string_view>

// Text rules shared by the INI and address code. Text is UTF-8; every rule here touches only
// bytes below 0x80, so multi-byte characters pass through unchanged.

// Removes every character of code U+0020 or below from both ends.
std::string_view Trim(std::string_view text);

// Turns the ASCII letters a to z into A to Z; every other character is unchanged.
std::string UpperCaseAscii(std::string_view text);

// Equality after UpperCaseAscii of both sides.
bool SameTextAscii(std::string_view a, std::string_view b);
