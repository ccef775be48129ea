#include <winsock2.h>
#include <ws2tcpip.h>

#include "LoopbackReceiver.h"
#include "SocketAddressDecoder.h"

namespace {

uint16_t ToHost(uint16_t port) { return ntohs(port); }

// Binds to the loopback address of the family on port 0; returns the port the system chose.
std::optional<uint16_t> BindLoopback(SOCKET s, bool ipv6) {
  sockaddr_storage storage{};
  int length = 0;
  if (ipv6) {
    auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
    address->sin6_family = AF_INET6;
    address->sin6_addr = in6addr_loopback;
    length = sizeof *address;
  } else {
    auto* address = reinterpret_cast<sockaddr_in*>(&storage);
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof *address;
  }
  if (bind(s, reinterpret_cast<sockaddr*>(&storage), length) != 0) return std::nullopt;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return std::nullopt;
  const USHORT port = ipv6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                           : reinterpret_cast<sockaddr_in*>(&storage)->sin_port;
  return ntohs(port);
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

std::optional<TDecodedSocketAddress> DecodeSocketAddress(const TSocketAddress& address) {
  return DecodeWith<sockaddr_in, sockaddr_in6>(address, AF_INET, AF_INET6, ToHost);
}
