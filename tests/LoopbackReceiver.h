#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "transport/UdpSockets.h"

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
TSendTarget LoopbackAnyPort(bool ipv6);

// The port (host order) of a bound socket's address, read from its network-order bytes.
template <typename TStorage>
uint16_t PortOf(const TStorage& address) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&address);
  return static_cast<uint16_t>(bytes[2] << 8 | bytes[3]);
}
