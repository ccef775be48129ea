#pragma once

#include <string>
#include <string_view>

// `value` with exactly two decimals after `separator`, at least one digit before it, no
// grouping and "-" ahead of a negative value. Rounding is decimal: the exact expansion of the
// value is first rounded to 18 significant digits, then at the second decimal, halves away
// from zero (0.125 gives "0.13"; the double nearest 2.675 lies below it and gives "2.67"). A
// value that rounds to zero has no sign. Not-a-number and infinities read "NAN", "INF", "-INF".
std::string FormatTwoDecimals(long double value, std::string_view separator);
