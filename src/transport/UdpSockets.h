#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "addressing/SendTarget.h"
#include "transport/SocketLibrary.h"

// The few socket calls one send needs.
class TUdpSockets {
 public:
  using THandle = uintptr_t;

  virtual ~TUdpSockets() = default;

  // A new unbound UDP socket of the family; nullopt on failure (LastError tells why).
  virtual std::optional<THandle> Create(bool ipv6) = 0;
  // Sends `data` as one datagram to `to`. The number of bytes sent, or -1 on failure
  // (LastError tells why).
  virtual int64_t SendTo(THandle socket, std::string_view data, const TSendTarget& to) = 0;
  virtual void Close(THandle socket) = 0;
  // The error number of the last failed call (errno, WSAGetLastError).
  virtual int LastError() const = 0;
  // The platform's "address not available" number (EADDRNOTAVAIL, WSAEADDRNOTAVAIL).
  virtual int AddressNotAvailable() const = 0;
};

// The machine's UDP sockets, made once by the platform at start-up.
std::unique_ptr<TUdpSockets> MakeUdpSockets(const TSocketLibrary& library);
