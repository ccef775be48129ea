#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Characters counted as the program counts them: in UTF-16 code units, the way Windows holds
// text, so both builds agree on every "so many characters" rule. Text is UTF-8; a character
// beyond U+FFFF counts two, and a byte that starts no complete UTF-8 sequence counts one.

// The number of code units.
size_t TextLength(std::string_view utf8);

// One byte per code unit: ASCII as itself, every unit of any other character as "?" (no digit,
// no letter), so that fixed character positions can be read by plain indexing.
std::string CodeUnitsAsAscii(std::string_view utf8);
