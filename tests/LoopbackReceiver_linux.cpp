#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LoopbackReceiver.h"
#include "SocketAddressDecoder.h"

namespace {

uint16_t ToHost(uint16_t port) { return ntohs(port); }

// Binds to the loopback address of the family on port 0; returns the port the system chose.
std::optional<uint16_t> BindLoopback(int fd, bool ipv6) {
  sockaddr_storage storage{};
  socklen_t length = 0;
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
  if (bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) return std::nullopt;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return std::nullopt;
  const in_port_t port = ipv6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                              : reinterpret_cast<sockaddr_in*>(&storage)->sin_port;
  return ntohs(port);
}

}  // namespace

TLoopbackReceiver::TLoopbackReceiver(bool ipv6) {
  const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) return;
  socket_ = static_cast<uintptr_t>(fd);
  const std::optional<uint16_t> port = BindLoopback(fd, ipv6);
  ok_ = port.has_value();
  port_ = port.value_or(0);
}

TLoopbackReceiver::~TLoopbackReceiver() {
  if (socket_ != 0) close(static_cast<int>(socket_));
}

std::optional<std::string> TLoopbackReceiver::Receive(int timeout_ms) {
  pollfd entry{static_cast<int>(socket_), POLLIN, 0};
  if (!ok_ || poll(&entry, 1, timeout_ms) != 1) return std::nullopt;
  std::string buffer(65536, '\0');
  const ssize_t length = recv(static_cast<int>(socket_), buffer.data(), buffer.size(), 0);
  if (length < 0) return std::nullopt;
  buffer.resize(static_cast<size_t>(length));
  return buffer;
}

std::optional<TDecodedSocketAddress> DecodeSocketAddress(const TSocketAddress& address) {
  return DecodeWith<sockaddr_in, sockaddr_in6>(address, AF_INET, AF_INET6, ToHost);
}
