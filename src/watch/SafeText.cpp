#include "watch/SafeText.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendByteEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

void AppendCodePointEscape(std::string& out, uint32_t code_point) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code_point >> shift) & 0xF];
}

// The length of the valid UTF-8 sequence at `at` (RFC 3629 section 4: no overlong forms, no
// surrogates, nothing past U+10FFFF) and its code point; 0 when the bytes there are no such
// sequence.
size_t Utf8SequenceAt(std::string_view text, size_t at, uint32_t& code_point) {
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  uint32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, code_point = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (byte(at + i) & 0x3F);
  }
  if (code_point < minimum || code_point > 0x10FFFF) return 0;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return 0;
  return length;
}

// Code points that move the cursor, break the line or reorder what follows them on screen.
bool ActsOnTheReader(uint32_t code_point) {
  return (code_point >= 0x80 && code_point <= 0x9F) || code_point == 0x2028 ||
         code_point == 0x2029 || (code_point >= 0x202A && code_point <= 0x202E) ||
         (code_point >= 0x2066 && code_point <= 0x2069);
}

// A byte VisibleText leaves as it is: printable ASCII but the backslash, its own escape.
bool PlainAscii(char c) { return c >= 0x20 && c < 0x7F && c != '\\'; }

}  // namespace

void AppendVisibleText(std::string& out, std::string_view text, std::string_view also) {
  // Printable ASCII, nearly every host name whole, is copied in runs.
  const auto plain = [also](char c) {
    return PlainAscii(c) && (also.empty() || also.find(c) == std::string_view::npos);
  };
  for (size_t i = 0; i < text.size();) {
    const size_t run_start = i;
    while (i < text.size() && plain(text[i])) ++i;
    out.append(text, run_start, i - run_start);
    if (i == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte == '\\') {
        out += "\\\\";
      } else {
        AppendByteEscape(out, byte);
      }
      ++i;
      continue;
    }
    uint32_t code_point = 0;
    const size_t length = Utf8SequenceAt(text, i, code_point);
    if (length == 0) {
      AppendByteEscape(out, byte);
      ++i;
    } else {
      if (ActsOnTheReader(code_point)) {
        AppendCodePointEscape(out, code_point);
      } else {
        out.append(text, i, length);
      }
      i += length;
    }
  }
}

std::string VisibleText(std::string_view text, std::string_view also) {
  std::string out;
  out.reserve(text.size());
  AppendVisibleText(out, text, also);
  return out;
}

std::string TerminalText(std::string_view text) { return VisibleText(text); }

std::string PluginText(std::string_view text) { return VisibleText(text, "|='"); }

std::string LabelValue(std::string_view text) {
  std::string out;
  for (const char c : VisibleText(text)) {
    // VisibleText leaves no line feed; a backslash and a double quote need theirs.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string_view LabelText(std::string_view text, std::string& escaped) {
  // What VisibleText leaves, LabelValue leaves but the double quote: such a name is its own
  // label.
  const bool unchanged =
      std::all_of(text.begin(), text.end(), [](char c) { return PlainAscii(c) && c != '"'; });
  if (unchanged) return text;
  escaped = LabelValue(text);
  return escaped;
}

void AppendHtmlText(std::string& out, std::string_view text) {
  const size_t start = out.size();
  AppendVisibleText(out, text);
  constexpr std::string_view kMarkup = "&<>\"'";
  if (out.find_first_of(kMarkup, start) == std::string::npos) return;  // most of a page's text
  const std::string visible = out.substr(start);
  out.resize(start);
  for (const char c : visible) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
}

std::string HtmlText(std::string_view text) {
  std::string out;
  AppendHtmlText(out, text);
  return out;
}

size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}
