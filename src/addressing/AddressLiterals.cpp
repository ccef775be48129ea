#include "addressing/AddressLiterals.h"

#include <algorithm>
#include <string>
#include <vector>

#include "addressing/FieldSplitter.h"
#include "core/AsciiText.h"
#include "core/IntegerText.h"

namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr size_t kMaxIPv6Groups = 8;

std::optional<uint32_t> HexDigitValue(char c) {
  const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  const size_t at = kHexDigits.find(upper);
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<uint32_t>(at);
}

// The address code splits with empty fields kept, no upper-casing and quoting on.
std::vector<std::string> SplitAddress(std::string_view text, std::string_view delimiter) {
  return SplitString(text, delimiter, true, false, true);
}

std::optional<std::array<uint8_t, 4>> IPv4Numbers(std::string_view source) {
  const std::vector<std::string> fields = SplitAddress(source, ".");
  if (fields.size() != 4) return std::nullopt;
  std::array<uint8_t, 4> bytes{};
  for (size_t i = 0; i < 4; ++i) {
    const int32_t number = ParseIntegerText(fields[i], -1);
    if (number < (i == 0 ? 1 : 0) || number > 255) return std::nullopt;
    bytes[i] = static_cast<uint8_t>(number);
  }
  return bytes;
}

// The fields between the colons: the trimmed text, or the part between "[" and the first "]".
// nullopt for an empty text, an unclosed bracket, or an address text without a colon: every
// textual IPv6 form has one, and a single label of hexadecimal letters ("cafe", "dc01", "db2")
// is a host name.
std::optional<std::vector<std::string>> IPv6Fields(std::string_view source) {
  std::string_view text = Trim(source);
  if (text.empty()) return std::nullopt;
  if (text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    text = text.substr(1, close - 1);
  }
  if (text.find(':') == std::string_view::npos) return std::nullopt;
  std::vector<std::string> fields = SplitAddress(text, ":");
  // A "::" at either end ("::1", "fe80::", "::") is one run of zero groups, though the split
  // gives it two empty fields.
  const size_t n = fields.size();
  const bool leading = n >= 3 && fields[0].empty() && fields[1].empty();
  const bool trailing = n >= 3 && fields[n - 1].empty() && fields[n - 2].empty();
  if (leading) fields.erase(fields.begin());
  if (trailing) fields.pop_back();
  return fields;
}

bool IsIPv6Group(std::string_view field) {
  return IsHexText(field) && HexTextValue(field) <= 0xFFFF;
}

}  // namespace

bool IsHexText(std::string_view source) {
  return std::all_of(source.begin(), source.end(),
                     [](char c) { return HexDigitValue(c).has_value(); });
}

uint32_t HexTextValue(std::string_view source) {
  uint64_t value = 0;
  for (char c : source) {
    const std::optional<uint32_t> digit = HexDigitValue(c);
    if (!digit) break;
    value = std::min<uint64_t>(value * 16 + *digit, 0xFFFFFFFFull);
  }
  return static_cast<uint32_t>(value);
}

bool IsIPv4Literal(std::string_view source) { return IPv4Numbers(source).has_value(); }

std::array<uint8_t, 4> IPv4LiteralToAddress(std::string_view source) {
  return IPv4Numbers(source).value_or(std::array<uint8_t, 4>{});
}

bool IsIPv6Literal(std::string_view source) {
  const std::optional<std::vector<std::string>> fields = IPv6Fields(source);
  if (!fields) return false;
  // More than eight fields cannot be eight groups: not a literal.
  if (fields->size() > kMaxIPv6Groups) return false;
  if (!std::all_of(fields->begin(), fields->end(), IsIPv6Group)) return false;
  return std::count(fields->begin(), fields->end(), std::string()) < 2;
}

std::array<uint8_t, 16> IPv6LiteralToBytes(std::string_view source) {
  std::array<uint8_t, 16> bytes{};
  const std::vector<std::string> fields = IPv6Fields(source).value_or(std::vector<std::string>{});
  // The first empty field stands for the zero groups that bring the count to eight.
  const size_t zero_groups =
      fields.size() >= kMaxIPv6Groups ? 1 : kMaxIPv6Groups + 1 - fields.size();
  size_t group = 0;
  bool expanded = false;
  for (const std::string& field : fields) {
    if (field.empty() && !expanded) {
      expanded = true;
      group += zero_groups;
      continue;
    }
    if (group >= kMaxIPv6Groups) break;
    const uint32_t value = HexTextValue(field);
    bytes[2 * group] = static_cast<uint8_t>(value >> 8);
    bytes[2 * group + 1] = static_cast<uint8_t>(value);
    ++group;
  }
  return bytes;
}

bool IsIPv6Target(std::string_view source, std::optional<THostAddress>& answer, TDnsQuery& dns,
                  std::chrono::steady_clock::time_point deadline) {
  answer.reset();
  if (IsIPv6Literal(source)) return true;
  if (IsIPv4Literal(source)) return false;
  answer = ResolveHostName(dns, source, deadline);
  return answer && answer->Family == THostAddress::kIPv6;
}

bool IsAddressLiteral(std::string_view source) {
  return IsIPv4Literal(source) || IsIPv6Literal(source);
}
