#pragma once

#include <array>
#include <cstdint>

// Where a report goes: the address family, the address and the port.
struct TSendTarget {
  bool IPv6 = false;
  uint16_t Port = 0;                  // host order
  std::array<uint8_t, 16> Address{};  // network order; IPv4 fills the first four

  bool operator==(const TSendTarget&) const = default;
};
