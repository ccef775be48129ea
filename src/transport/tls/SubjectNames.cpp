/*
 * Walks DER with string views that shrink from the front as elements are taken. TakeElement does
 * all the length checks; Only adds that a single element must fill the input. ReadSubjectAltName
 * goes through one flat list of entries, while ReadCommonNames descends through sets and sequences
 * to ReadAttribute, which turns the value into UTF-8. Names are copied out with their full length,
 * so the results do not depend on the input buffer.
 */
#include "transport/tls/SubjectNames.h"

#include <cstdint>

namespace {

constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kSet = 0x31;
constexpr uint8_t kObjectIdentifier = 0x06;
constexpr uint8_t kDnsName = 0x82;    // [2] IMPLICIT IA5String
constexpr uint8_t kIpAddress = 0x87;  // [7] IMPLICIT OCTET STRING
constexpr uint8_t kUtf8String = 0x0C;
constexpr uint8_t kPrintableString = 0x13;
constexpr uint8_t kTeletexString = 0x14;
constexpr uint8_t kIa5String = 0x16;
constexpr uint8_t kUniversalString = 0x1C;
constexpr uint8_t kBmpString = 0x1E;
constexpr std::string_view kCommonNameOid("\x55\x04\x03", 3);

// Takes one element (a one-byte tag, a definite length of at most four bytes) off the front
// of `der`; false when `der` does not start with a whole one.
bool TakeElement(std::string_view& der, uint8_t& tag, std::string_view& content) {
  if (der.size() < 2) return false;
  tag = static_cast<uint8_t>(der[0]);
  size_t length = static_cast<uint8_t>(der[1]);
  size_t header = 2;
  if (length >= 0x80) {
    const size_t bytes = length - 0x80;
    // The size is checked before the length bytes are read. With at most four of them the value
    // fits in 32 bits; 0x82 0x01 0x2C gives 0x012C, or 300.
    if (bytes == 0 || bytes > 4 || der.size() < 2 + bytes) return false;  // indefinite, huge
    length = 0;
    for (size_t i = 0; i < bytes; ++i) length = length << 8 | static_cast<uint8_t>(der[2 + i]);
    header += bytes;
  }
  // Subtracting the header, which is known to fit, avoids the overflow that adding a huge length
  // to it could cause.
  if ((tag & 0x1F) == 0x1F || length > der.size() - header) return false;  // multi-byte tag
  // A view into the caller's bytes, set only on success; on failure `der` is unchanged as well,
  // though `tag` may be written.
  content = der.substr(header, length);
  der.remove_prefix(header + length);
  return true;
}

// The content of `der` when it is exactly one element with `tag`.
bool Only(std::string_view der, uint8_t tag, std::string_view& content) {
  uint8_t found = 0;
  // The order matters: TakeElement must run first, since it sets `found` and shrinks the local
  // `der` that is then tested for leftover bytes.
  return TakeElement(der, found, content) && found == tag && der.empty();
}

// Surrogates and values above 0x10FFFF have no UTF-8 form and become U+FFFD. For 0xDC the two-byte
// branch gives 0xC0 | 3 and 0x80 | 0x1C, that is C3 9C.
void AppendUtf8(uint32_t point, std::string& text) {
  if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) point = 0xFFFD;
  if (point < 0x80) {
    text += static_cast<char>(point);
  } else if (point < 0x800) {
    text += static_cast<char>(0xC0 | point >> 6);
    text += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    text += static_cast<char>(0xE0 | point >> 12);
    text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | point >> 18);
    text += static_cast<char>(0x80 | (point >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// Big-endian code units of `width` bytes (2: BMPString, UCS-2; 4: UniversalString, UCS-4).
bool WideText(std::string_view bytes, size_t width, std::string& text) {
  // Refused before anything is appended, and it keeps the inner loop from reading past the end.
  if (bytes.size() % width != 0) return false;
  for (size_t i = 0; i < bytes.size(); i += width) {
    uint32_t point = 0;
    for (size_t j = 0; j < width; ++j) point = point << 8 | static_cast<uint8_t>(bytes[i + j]);
    AppendUtf8(point, text);
  }
  return true;
}

// The wide kinds append to `text` while the others replace it, so callers pass an empty string.
bool DirectoryText(uint8_t tag, std::string_view bytes, std::string& text) {
  switch (tag) {
    case kUtf8String:
    case kPrintableString:
    case kTeletexString:
    case kIa5String:
      text.assign(bytes);
      return true;
    case kBmpString:
      return WideText(bytes, 2, text);
    case kUniversalString:
      return WideText(bytes, 4, text);
    default:
      return false;
  }
}

// One AttributeTypeAndValue; its common name appended when it is one.
bool ReadAttribute(std::string_view der, std::vector<std::string>& names) {
  std::string_view oid;
  std::string_view value;
  uint8_t tag = 0;
  if (!TakeElement(der, tag, oid) || tag != kObjectIdentifier) return false;
  // `tag` now holds the type of the value, which DirectoryText needs; the identifier's tag has
  // already been checked.
  if (!TakeElement(der, tag, value) || !der.empty()) return false;
  // Other attributes are accepted without looking at their value, so an unusual type there does
  // not make the whole name fail.
  if (oid != kCommonNameOid) return true;
  std::string text;
  if (!DirectoryText(tag, value, text)) return false;
  names.push_back(std::move(text));
  return true;
}

}  // namespace

bool ReadSubjectAltName(std::string_view der, TServerCertificate& facts) {
  // Set before anything can fail, so that a malformed extension still counts as present.
  facts.HasSubjectAltName = true;
  std::string_view entries;
  if (!Only(der, kSequence, entries)) return false;
  while (!entries.empty()) {
    uint8_t tag = 0;
    std::string_view content;
    // Entries read before a broken one stay in `facts`; the caller has to go by the return value.
    if (!TakeElement(entries, tag, content)) return false;
    if (tag == kDnsName) facts.DnsNames.emplace_back(content);
    if (tag == kIpAddress && (content.size() == 4 || content.size() == 16)) {
      facts.IpAddresses.emplace_back(content.begin(), content.end());
    }
  }
  return true;
}

bool ReadCommonNames(std::string_view der, std::vector<std::string>& names) {
  std::string_view relative_names;
  if (!Only(der, kSequence, relative_names)) return false;
  while (!relative_names.empty()) {
    uint8_t tag = 0;
    std::string_view attributes;
    // Each round takes one relative name, which may hold several attributes. Common names found
    // before a failure stay in `names`.
    if (!TakeElement(relative_names, tag, attributes) || tag != kSet) return false;
    while (!attributes.empty()) {
      std::string_view attribute;
      if (!TakeElement(attributes, tag, attribute) || tag != kSequence) return false;
      if (!ReadAttribute(attribute, names)) return false;
    }
  }
  return true;
}
