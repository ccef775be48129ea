#pragma once

#include <array>
#include <cstdint>

// One answer of a host name lookup.
struct THostAddress {
  static constexpr uint8_t kIPv4 = 1;
  static constexpr uint8_t kIPv6 = 2;

  uint8_t Family = 0;                 // kIPv4 or kIPv6
  std::array<uint8_t, 16> Address{};  // network order; an IPv4 answer fills the first four

  bool operator==(const THostAddress&) const = default;
};
