#pragma once

#include <cstdint>
#include <cstring>

#include "transport/UdpSockets.h"

// Fills `storage` (the platform's sockaddr_storage) with the published sockaddr_in (TIn4) or
// sockaddr_in6 (TIn6) for `target`, zeroed first, and returns its length; included by the
// platform's socket file, which supplies its types and AF_ numbers. The port goes in network
// order (the two bytes high first, as htons gives them).
template <typename TIn4, typename TIn6, typename TStorage>
int FillSocketAddress(const TSendTarget& target, int af_inet, int af_inet6, TStorage& storage) {
  static_assert(sizeof(TIn4) == 16 && sizeof(TIn6) == 28 && sizeof(TStorage) >= sizeof(TIn6));
  const uint8_t port[2] = {static_cast<uint8_t>(target.Port >> 8),
                           static_cast<uint8_t>(target.Port)};
  storage = TStorage{};
  if (target.IPv6) {
    TIn6 address{};
    address.sin6_family = static_cast<decltype(address.sin6_family)>(af_inet6);
    std::memcpy(&address.sin6_port, port, 2);
    std::memcpy(&address.sin6_addr, target.Address.data(), 16);
    std::memcpy(&storage, &address, sizeof address);
    return sizeof address;
  }
  TIn4 address{};
  address.sin_family = static_cast<decltype(address.sin_family)>(af_inet);
  std::memcpy(&address.sin_port, port, 2);
  std::memcpy(&address.sin_addr, target.Address.data(), 4);
  std::memcpy(&storage, &address, sizeof address);
  return sizeof address;
}
