// The floating-point values of an INI value, apart from the rest: the C++ library's
// floating-point conversions stay out of programs that never read one.
#include <charconv>

#include "settings/IniFileEx.h"

namespace {

std::string FormatFloat(double value, std::string_view separator) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text(buffer, result.ptr);
  const size_t point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, separator);
  return text;
}

// Blanks around the number and a leading "+" are allowed; with "," for the separator a "."
// makes the text no number.
double ParseFloat(std::string_view text, std::string_view separator) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  std::string normal(text);
  if (separator != ".") {
    if (normal.find('.') != std::string::npos) return 0;
    const size_t at = separator.empty() ? std::string::npos : normal.find(separator);
    if (at != std::string::npos) normal.replace(at, separator.size(), ".");
  }
  double value = 0;
  const char* end = normal.data() + normal.size();
  const auto result = std::from_chars(normal.data(), end, value, std::chars_format::general);
  return result.ec == std::errc() && result.ptr == end ? value : 0;
}

}  // namespace

TIniValue::TIniValue(std::string_view name, double value, std::string_view decimal_separator)
    : Name(name), StringValue(FormatFloat(value, decimal_separator)) {}

double TIniValue::AsFloat(std::string_view decimal_separator) const {
  return ParseFloat(StringValue, decimal_separator);
}

void TIniValue::SetAsFloat(double value, std::string_view decimal_separator) {
  StringValue = FormatFloat(value, decimal_separator);
}
