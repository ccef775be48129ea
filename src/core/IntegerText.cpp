#include "core/IntegerText.h"

#include <optional>

namespace {

std::optional<int> DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return std::nullopt;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// Length of the hexadecimal prefix at the start of `rest`, 0 when there is none.
size_t HexPrefixLength(std::string_view rest) {
  if (rest.empty()) return 0;
  if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X') return 1;
  if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) return 2;
  return 0;
}

}  // namespace

int32_t ParseIntegerText(std::string_view text, int32_t fallback) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const size_t prefix = HexPrefixLength(text.substr(i));
  const bool hex = prefix > 0;
  i += prefix;
  if (i == text.size()) return fallback;

  // Decimal must fit the signed range (one more for a negative value); hexadecimal is read
  // as a 32-bit pattern.
  const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const std::optional<int> digit = DigitValue(text[i], hex);
    if (!digit) return fallback;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(*digit);
    if (value > limit) return fallback;
  }
  const uint32_t bits = static_cast<uint32_t>(value);
  return static_cast<int32_t>(negative ? 0u - bits : bits);
}
