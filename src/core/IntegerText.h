#pragma once

#include <cstdint>
#include <string_view>

// The program's one text-to-number conversion (ports, thresholds, INI integers, the numbers
// of an IPv4 literal): optional leading spaces (U+0020 only), an optional sign, then decimal
// digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X", and nothing after them.
// The value must fit a signed 32-bit integer; hexadecimal takes up to eight digits, read as
// the 32-bit pattern ("$FFFFFFFF" is -1). Anything else gives `fallback`.
int32_t ParseIntegerText(std::string_view text, int32_t fallback);
