// The watch's escaping of everything a sender wrote, for each sink: what comes out holds no
// control character, no bidirectional override, nothing of the sink's own syntax, and is
// valid UTF-8; and it can be read back into exactly what the sender wrote (two inputs never
// show as one).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "watch/SafeText.h"

namespace {

[[noreturn]] void Fault() { __builtin_trap(); }

// The code points of valid UTF-8 `text`, each handed to `take`; a fault on invalid UTF-8.
template <typename TTake>
void EachCodePoint(std::string_view text, TTake take) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    uint32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
    if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || i + length > text.size()) Fault();
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) Fault();
      code_point = (code_point << 6) | (next & 0x3F);
    }
    const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code_point < minimum[length] || code_point > 0x10FFFF) Fault();
    if (code_point >= 0xD800 && code_point <= 0xDFFF) Fault();
    take(code_point);
    i += length;
  }
}

// Nothing that acts on a terminal or a reader: C0, DEL, C1, line and paragraph separators,
// bidirectional embeddings, overrides and isolates.
void NothingActs(std::string_view text) {
  EachCodePoint(text, [](uint32_t c) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
        (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) {
      Fault();
    }
  });
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  Fault();
}

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// VisibleText read back: "\\", "\xHH" and "\uHHHH" undone; a fault on any other escape.
std::string Unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 1 >= text.size()) Fault();
    const char kind = text[++i];
    if (kind == '\\') {
      out += '\\';
    } else if (kind == 'x' && i + 2 < text.size()) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else if (kind == 'u' && i + 4 < text.size()) {
      uint32_t c = 0;
      for (int k = 1; k <= 4; ++k) c = c * 16 + static_cast<uint32_t>(HexDigit(text[i + k]));
      AppendUtf8(out, c);
      i += 4;
    } else {
      Fault();
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string visible = VisibleText(input);
  NothingActs(visible);
  if (Unescaped(visible) != input) Fault();
  if (TerminalText(input) != visible) Fault();
  if (CharacterCount(visible) > 6 * size) Fault();  // \uHHHH for a 2-byte character at most

  const std::string plugin = PluginText(input);
  NothingActs(plugin);
  if (plugin.find_first_of("|='") != std::string::npos) Fault();
  if (Unescaped(plugin) != input) Fault();

  // A label value: every " and \ escaped; undone, the visible text.
  const std::string label = LabelValue(input);
  NothingActs(label);
  std::string label_read;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '"') Fault();  // would end the value
    if (label[i] == '\\') {
      if (++i == label.size() || (label[i] != '\\' && label[i] != '"')) Fault();
    }
    label_read += label[i];
  }
  if (label_read != visible) Fault();

  // HTML: no markup character but in its entity; the entities undone, the visible text.
  const std::string html = HtmlText(input);
  NothingActs(html);
  if (html.find_first_of("<>\"'") != std::string::npos) Fault();
  std::string html_read;
  for (size_t i = 0; i < html.size(); ++i) {
    if (html[i] != '&') {
      html_read += html[i];
      continue;
    }
    bool known = false;
    for (const auto& [entity, character] : {std::pair<std::string_view, char>{"&amp;", '&'},
                                            {"&lt;", '<'},
                                            {"&gt;", '>'},
                                            {"&quot;", '"'},
                                            {"&#39;", '\''}}) {
      if (std::string_view(html).substr(i, entity.size()) == entity) {
        html_read += character;
        i += entity.size() - 1;
        known = true;
        break;
      }
    }
    if (!known) Fault();
  }
  if (html_read != visible) Fault();
  return 0;
}
