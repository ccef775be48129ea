#pragma once

#include <cstring>

#include "report/UdpSocket.h"

// Fills the platform's published sockaddr_in / sockaddr_in6 (In4 / In6), zeroed first, for
// `target`; included by the platform's socket file, which supplies its types and AF_ numbers.
// The port goes in network order (the two bytes high first, as htons gives them).
template <typename In4, typename In6>
TSocketAddress BuildSocketAddress(const TSendTarget& target, int af_inet, int af_inet6) {
  const uint8_t port[2] = {static_cast<uint8_t>(target.Port >> 8),
                           static_cast<uint8_t>(target.Port)};
  TSocketAddress result;
  if (target.IPv6) {
    In6 address{};
    address.sin6_family = static_cast<decltype(address.sin6_family)>(af_inet6);
    std::memcpy(&address.sin6_port, port, 2);
    std::memcpy(&address.sin6_addr, target.Address.data(), 16);
    static_assert(sizeof address == 28);
    std::memcpy(result.Bytes.data(), &address, sizeof address);
    result.Length = sizeof address;
  } else {
    In4 address{};
    address.sin_family = static_cast<decltype(address.sin_family)>(af_inet);
    std::memcpy(&address.sin_port, port, 2);
    std::memcpy(&address.sin_addr, target.Address.data(), 4);
    static_assert(sizeof address == 16);
    std::memcpy(result.Bytes.data(), &address, sizeof address);
    result.Length = sizeof address;
  }
  return result;
}
