#include "core/AsciiText.h"
#include "core/IntegerText.h"
#include "core/TextLength.h"
#include "settings/IniFileEx.h"

namespace {

void AppendDigits(std::string& text, int value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) text += '-';
  if (static_cast<int>(digits.size()) < width) text.append(width - digits.size(), '0');
  text += digits;
}

std::string FormatDate(const TDateTime& value) {
  std::string text;
  AppendDigits(text, value.Year, 4);
  AppendDigits(text, value.Month, 2);
  AppendDigits(text, value.Day, 2);
  AppendDigits(text, value.Hour, 2);
  AppendDigits(text, value.Minute, 2);
  AppendDigits(text, value.Second, 2);
  AppendDigits(text, value.Millisecond, 3);
  return text;
}

}  // namespace

TIniValue::TIniValue(std::string_view name, std::string_view value)
    : Name(name), StringValue(value) {}

TIniValue::TIniValue(std::string_view name, const char* value)
    : TIniValue(name, std::string_view(value)) {}

TIniValue::TIniValue(std::string_view name, int32_t value)
    : Name(name), StringValue(std::to_string(value)) {}

TIniValue::TIniValue(std::string_view name, const TDateTime& value)
    : Name(name), StringValue(FormatDate(value)) {}

TIniValue::TIniValue(std::string_view name, bool value)
    : Name(name), StringValue(value ? "1" : "0") {}

TIniValue::TIniValue(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    Name = line;
    return;
  }
  Name = Trim(line.substr(0, equals));
  StringValue = Trim(line.substr(equals + 1));
}

std::string TIniValue::Text() const { return Name + "=" + StringValue; }

int32_t TIniValue::AsInteger() const { return ParseIntegerText(StringValue, 0); }

void TIniValue::SetAsInteger(int32_t value) { StringValue = std::to_string(value); }

std::optional<TDateTime> TIniValue::AsDate(const TDateTime& now) const {
  // Seventeen characters, read at their character positions: a field holding a character outside
  // ASCII is no number.
  const std::string text = CodeUnitsAsAscii(StringValue);
  if (text.size() != 17) return now;
  const auto field = [&](size_t at, size_t length) {
    return static_cast<int>(ParseIntegerText(text.substr(at, length), 0));
  };
  const TDateTime value{field(0, 4),  field(4, 2),  field(6, 2), field(8, 2),
                        field(10, 2), field(12, 2), field(14, 3)};
  if (!IsValidDateTime(value)) return std::nullopt;
  return value;
}

void TIniValue::SetAsDate(const TDateTime& value) { StringValue = FormatDate(value); }

bool TIniValue::AsBoolean() const {
  return StringValue == "1" || UpperCaseAscii(StringValue) == "TRUE";
}

void TIniValue::SetAsBoolean(bool value) { StringValue = value ? "1" : "0"; }
