#include "core/TextLength.h"

namespace {

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The character at the start of `text`: its length in bytes and in UTF-16 code units. A byte
// that starts no complete UTF-8 sequence is a character of its own (as U+FFFD would be), so
// lengths add up when texts are joined or trimmed at ASCII characters.
struct TCharacter {
  size_t Bytes;
  size_t Units;
};

TCharacter FirstCharacter(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  size_t bytes = 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    bytes = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    bytes = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    bytes = 4;
  }
  if (bytes > text.size()) return {1, 1};
  for (size_t i = 1; i < bytes; ++i) {
    if (!IsContinuation(text[i])) return {1, 1};
  }
  return {bytes, bytes == 4 ? 2U : 1U};
}

}  // namespace

size_t TextLength(std::string_view utf8) {
  size_t units = 0;
  while (!utf8.empty()) {
    const TCharacter character = FirstCharacter(utf8);
    units += character.Units;
    utf8.remove_prefix(character.Bytes);
  }
  return units;
}

std::string CodeUnitsAsAscii(std::string_view utf8) {
  std::string units;
  units.reserve(utf8.size());
  while (!utf8.empty()) {
    const TCharacter character = FirstCharacter(utf8);
    if (static_cast<unsigned char>(utf8[0]) < 0x80) {
      units += utf8[0];
    } else {
      units.append(character.Units, '?');
    }
    utf8.remove_prefix(character.Bytes);
  }
  return units;
}
