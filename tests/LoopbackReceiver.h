#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "report/UdpSocket.h"

// A UDP socket bound to 127.0.0.1 or ::1 on a port the system picks, for tests that send real
// datagrams. Closed when the object goes.
class TLoopbackReceiver {
 public:
  explicit TLoopbackReceiver(bool ipv6);
  ~TLoopbackReceiver();
  TLoopbackReceiver(const TLoopbackReceiver&) = delete;
  TLoopbackReceiver& operator=(const TLoopbackReceiver&) = delete;

  bool Ok() const { return ok_; }
  uint16_t Port() const { return port_; }

  // The next datagram's bytes (possibly none), or nullopt when none came within `timeout_ms`.
  std::optional<std::string> Receive(int timeout_ms);

 private:
  uintptr_t socket_ = 0;
  bool ok_ = false;
  uint16_t port_ = 0;
};

// The address to bind a receiver to: 127.0.0.1 or ::1, port 0 (the system picks one).
TSocketAddress LoopbackAnyPort(bool ipv6);

// The port (host order) of a bound socket's address, read from its network-order bytes.
inline uint16_t PortOf(const TSocketAddress& address) {
  return static_cast<uint16_t>(address.Bytes[2] << 8 | address.Bytes[3]);
}

// A socket address read back through the system's own sockaddr_in / sockaddr_in6.
struct TDecodedSocketAddress {
  bool IPv6 = false;
  uint16_t Port = 0;  // host order
  std::array<uint8_t, 16> Address{};
  uint32_t FlowInfo = 0;
  uint32_t ScopeId = 0;
  bool ZeroPadding = true;  // sin_zero, and every byte past the structure

  bool operator==(const TDecodedSocketAddress&) const = default;
};

// nullopt when the family field names neither AF_INET nor AF_INET6, or the length does not fit.
std::optional<TDecodedSocketAddress> DecodeSocketAddress(const TSocketAddress& address);
