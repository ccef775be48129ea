#include <winsock2.h>
#include <ws2tcpip.h>

#include "LoopbackReceiver.h"
#include "transport/SocketAddress.h"

namespace {

// Binds to the loopback address of the family; returns the port the system chose.
std::optional<uint16_t> BindLoopback(SOCKET s, bool ipv6) {
  sockaddr_storage loopback;
  const int loopback_length = FillSocketAddress<sockaddr_in, sockaddr_in6>(
      LoopbackAnyPort(ipv6), AF_INET, AF_INET6, loopback);
  if (bind(s, reinterpret_cast<const sockaddr*>(&loopback), loopback_length) != 0) {
    return std::nullopt;
  }
  sockaddr_storage bound{};
  int length = sizeof bound;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    return std::nullopt;
  }
  return PortOf(bound);
}

}  // namespace

TLoopbackReceiver::TLoopbackReceiver(bool ipv6) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  const SOCKET s = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return;
  socket_ = static_cast<uintptr_t>(s);
  const std::optional<uint16_t> port = BindLoopback(s, ipv6);
  ok_ = port.has_value();
  port_ = port.value_or(0);
}

TLoopbackReceiver::~TLoopbackReceiver() {
  if (socket_ != 0) closesocket(static_cast<SOCKET>(socket_));
  WSACleanup();
}

std::optional<std::string> TLoopbackReceiver::Receive(int timeout_ms) {
  if (!ok_) return std::nullopt;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(static_cast<SOCKET>(socket_), &readable);
  timeval wait{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  if (select(0, &readable, nullptr, nullptr, &wait) != 1) return std::nullopt;
  std::string buffer(65536, '\0');
  const int length =
      recv(static_cast<SOCKET>(socket_), buffer.data(), static_cast<int>(buffer.size()), 0);
  if (length < 0) return std::nullopt;
  buffer.resize(static_cast<size_t>(length));
  return buffer;
}
