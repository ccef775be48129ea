#include "core/TextLength.h"

namespace {

// Code units of the character that `byte` starts: 0 for a continuation byte.
size_t UnitsStartedBy(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  if ((value & 0xC0) == 0x80) return 0;
  return value >= 0xF0 ? 2 : 1;
}

}  // namespace

size_t TextLength(std::string_view utf8) {
  size_t units = 0;
  for (const char byte : utf8) units += UnitsStartedBy(byte);
  return units;
}

std::string CodeUnitsAsAscii(std::string_view utf8) {
  std::string units;
  units.reserve(utf8.size());
  for (const char byte : utf8) {
    if (static_cast<unsigned char>(byte) < 0x80) {
      units += byte;
    } else {
      units.append(UnitsStartedBy(byte), '?');
    }
  }
  return units;
}
