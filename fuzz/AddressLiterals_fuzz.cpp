// Arbitrary server texts through the splitter and the literal code: no crash, no write past the
// sixteen address bytes (the library is built with _GLIBCXX_ASSERTIONS here, so every std::array
// and std::vector index is checked), and the results agree with each other.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "addressing/AddressLiterals.h"
#include "addressing/FieldSplitter.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// The bytes of a literal written out as eight groups and read back give the same bytes.
void CheckIPv6RoundTrip(const std::array<uint8_t, 16>& bytes) {
  std::string text;
  for (size_t i = 0; i < 16; i += 2) {
    static constexpr char kHex[] = "0123456789abcdef";
    if (i > 0) text += ':';
    const unsigned group = bytes[i] << 8 | bytes[i + 1];
    for (int shift = 12; shift >= 0; shift -= 4) text += kHex[(group >> shift) & 0xF];
  }
  Require(IsIPv6Literal(text));
  Require(IPv6LiteralToBytes(text) == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The first byte picks the options and the delimiter of the split.
  const uint8_t options = size > 0 ? data[0] : 0;
  const std::string_view rest = size > 0 ? text.substr(1) : text;
  static constexpr std::string_view kDelimiters[] = {",", ".", ":", "::", "\"", ""};
  const std::string_view delimiter = kDelimiters[(options >> 3) % std::size(kDelimiters)];
  const auto fields = SplitString(rest, delimiter, options & 1, options & 2, options & 4);
  size_t total = 0;
  for (const std::string& field : fields) total += field.size();
  Require(total <= rest.size());  // fields only ever lose characters

  // Each literal call runs on its own heap copy, so a read past the text is caught too.
  const std::string copy(text);
  const std::array<uint8_t, 16> bytes = IPv6LiteralToBytes(copy);
  if (IsIPv6Literal(copy)) CheckIPv6RoundTrip(bytes);
  const bool ipv4 = IsIPv4Literal(copy);
  const std::array<uint8_t, 4> address = IPv4LiteralToAddress(copy);
  Require(ipv4 == (address != std::array<uint8_t, 4>{}));  // a literal's first number is >= 1
  Require(!(ipv4 && IsIPv6Literal(copy)));                 // "." is no hexadecimal digit
  return 0;
}
