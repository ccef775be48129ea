#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "report/UdpSender.h"

// A socket address as the platform's sendto takes it: sockaddr_in (16 bytes) or sockaddr_in6
// (28 bytes), zeroed, then family, port (network order) and address filled.
struct TSocketAddress {
  alignas(8) std::array<uint8_t, 28> Bytes{};  // aligned as sockaddr_storage is
  int Length = 0;
};

TSocketAddress MakeSocketAddress(const TSendTarget& target);

// The few socket calls one send needs.
class TUdpSocketApi {
 public:
  using THandle = uintptr_t;

  virtual ~TUdpSocketApi() = default;

  // A new unbound UDP socket of the family; nullopt on failure (LastError tells why).
  virtual std::optional<THandle> Create(bool ipv6) = 0;
  // The number of bytes sent, or -1 on failure (LastError tells why).
  virtual int64_t SendTo(THandle socket, std::string_view data, const TSocketAddress& to) = 0;
  virtual void Close(THandle socket) = 0;
  // The error number of the last failed call (errno, WSAGetLastError).
  virtual int LastError() const = 0;
  // The platform's "address not available" number (EADDRNOTAVAIL, WSAEADDRNOTAVAIL).
  virtual int AddressNotAvailable() const = 0;
};

TUdpSocketApi& SystemUdpSockets();
