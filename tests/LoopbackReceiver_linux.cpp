#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LoopbackReceiver.h"
#include "SocketAddressDecoder.h"

namespace {

uint16_t ToHost(uint16_t port) { return ntohs(port); }

// Binds to the loopback address of the family; returns the port the system chose.
std::optional<uint16_t> BindLoopback(int fd, bool ipv6) {
  const TSocketAddress loopback = LoopbackAnyPort(ipv6);
  if (bind(fd, reinterpret_cast<const sockaddr*>(loopback.Bytes.data()),
           static_cast<socklen_t>(loopback.Length)) != 0) {
    return std::nullopt;
  }
  TSocketAddress bound;
  socklen_t length = sizeof bound.Bytes;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(bound.Bytes.data()), &length) != 0) {
    return std::nullopt;
  }
  return PortOf(bound);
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
