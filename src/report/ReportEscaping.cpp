#include "report/ReportEscaping.h"

#include <algorithm>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The length of the escape or UTF-8 character that starts at `at`.
size_t UnitLength(std::string_view text, size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  size_t length = 1;
  if (byte == '\\') {
    length = at + 1 < text.size() && text[at + 1] == 'u' ? 6 : 2;
  } else if (byte >= 0xF0) {
    length = 4;
  } else if (byte >= 0xE0) {
    length = 3;
  } else if (byte >= 0xC0) {
    length = 2;
  }
  return std::min(length, text.size() - at);
}

}  // namespace

std::string SdParamEscaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    if (c == '"' || c == '\\' || c == ']') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string JsonEscaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      escaped += '\\';
      escaped += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      escaped += "\\u00";
      escaped += kHexDigits[byte >> 4];
      escaped += kHexDigits[byte & 0xF];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string ShortenedEscaped(std::string_view escaped, size_t limit) {
  if (escaped.size() <= limit) return std::string(escaped);
  size_t kept = 0;
  while (kept < escaped.size()) {
    const size_t next = kept + UnitLength(escaped, kept);
    if (next + 1 > limit) break;
    kept = next;
  }
  return std::string(escaped.substr(0, kept)) + "~";
}
