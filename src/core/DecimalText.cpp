#include "core/DecimalText.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int kSignificantDigits = 18;
constexpr uint32_t kLimbBase = 1'000'000'000;

// A non-negative integer in base 10^9 limbs, least significant first.
using TBigDecimal = std::vector<uint32_t>;

void MultiplySmall(TBigDecimal& number, uint32_t factor) {
  uint64_t carry = 0;
  for (uint32_t& limb : number) {
    const uint64_t product = uint64_t{limb} * factor + carry;
    limb = static_cast<uint32_t>(product % kLimbBase);
    carry = product / kLimbBase;
  }
  for (; carry != 0; carry /= kLimbBase) number.push_back(static_cast<uint32_t>(carry % kLimbBase));
}

void MultiplyByPower(TBigDecimal& number, uint32_t base, uint32_t chunk_factor, int chunk_power,
                     int power) {
  for (; power >= chunk_power; power -= chunk_power) MultiplySmall(number, chunk_factor);
  uint32_t rest = 1;
  for (; power > 0; --power) rest *= base;
  MultiplySmall(number, rest);
}

std::string ToDigits(const TBigDecimal& number) {
  std::string digits = std::to_string(number.back());
  for (size_t i = number.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(number[i]);
    digits.append(9 - limb.size(), '0');
    digits += limb;
  }
  return digits;
}

// A decimal number as significant digits and the position of the decimal point within them
// (the count of integer digits; zero or negative for a value below 1). No digits means zero.
struct TDecimalDigits {
  std::string Digits;
  int Point = 0;
};

// The x87 extended format (as GCC and MinGW-w64 lay it out on x86-64): a 64-bit significand
// with an explicit integer bit, then the sign and a 15-bit exponent biased by 16383. Reading
// the bits keeps the batch program free of libm.
static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended precision expected");

// The exact expansion of a finite positive value m * 2^e: for e < 0 that is m * 5^-e / 10^-e.
TDecimalDigits ExactExpansion(long double value) {
  uint64_t mantissa = 0;
  uint16_t sign_and_exponent = 0;
  std::memcpy(&mantissa, &value, sizeof mantissa);
  std::memcpy(&sign_and_exponent, reinterpret_cast<const char*>(&value) + 8, 2);
  const int biased = sign_and_exponent & 0x7FFF;
  // A denormal's exponent reads as 1 - 16383, like the smallest normal one.
  int exponent = (biased == 0 ? 1 : biased) - 16383 - 63;
  TBigDecimal number = {static_cast<uint32_t>(mantissa % kLimbBase),
                        static_cast<uint32_t>(mantissa / kLimbBase % kLimbBase),
                        static_cast<uint32_t>(mantissa / kLimbBase / kLimbBase)};
  while (number.size() > 1 && number.back() == 0) number.pop_back();
  TDecimalDigits result;
  if (exponent >= 0) {
    MultiplyByPower(number, 2, 1u << 29, 29, exponent);
    result.Digits = ToDigits(number);
    result.Point = static_cast<int>(result.Digits.size());
  } else {
    MultiplyByPower(number, 5, 1'220'703'125, 13, -exponent);  // 5^13
    result.Digits = ToDigits(number);
    result.Point = static_cast<int>(result.Digits.size()) + exponent;
  }
  return result;
}

// Keeps the first `keep` digits, rounding half up on the digits dropped.
void RoundDigits(TDecimalDigits& number, int keep) {
  if (keep >= static_cast<int>(number.Digits.size())) return;
  const bool up = keep >= 0 && number.Digits[static_cast<size_t>(keep)] >= '5';
  number.Digits.resize(static_cast<size_t>(keep < 0 ? 0 : keep));
  if (!up) return;
  int i = keep - 1;
  for (; i >= 0 && number.Digits[static_cast<size_t>(i)] == '9'; --i) {
    number.Digits[static_cast<size_t>(i)] = '0';
  }
  if (i >= 0) {
    ++number.Digits[static_cast<size_t>(i)];
  } else {
    number.Digits = "1";  // every kept digit was 9; the zeros after the 1 go without saying
    ++number.Point;
  }
}

}  // namespace

std::string FormatTwoDecimals(long double value, std::string_view separator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";

  TDecimalDigits number;
  if (value != 0) number = ExactExpansion(std::fabs(value));
  RoundDigits(number, kSignificantDigits);
  RoundDigits(number, number.Point + 2);

  // Lay the digits out around the point: the integer part, then exactly two decimals.
  const auto digit_at = [&number](int index) {
    return index >= 0 && index < static_cast<int>(number.Digits.size())
               ? number.Digits[static_cast<size_t>(index)]
               : '0';
  };
  std::string integer_part;
  for (int index = 0; index < number.Point; ++index) integer_part += digit_at(index);
  if (integer_part.empty()) integer_part = "0";
  const std::string decimals = {digit_at(number.Point), digit_at(number.Point + 1)};
  const bool is_zero = number.Digits.find_first_not_of('0') == std::string::npos;

  std::string text;
  if (value < 0 && !is_zero) text.push_back('-');
  text.append(integer_part).append(separator).append(decimals);
  return text;
}
