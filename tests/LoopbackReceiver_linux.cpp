#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LoopbackReceiver.h"
#include "transport/SocketAddress.h"

namespace {

// Binds to the loopback address of the family; returns the port the system chose.
std::optional<uint16_t> BindLoopback(int fd, bool ipv6) {
  sockaddr_storage loopback;
  const int loopback_length = FillSocketAddress<sockaddr_in, sockaddr_in6>(
      LoopbackAnyPort(ipv6), AF_INET, AF_INET6, loopback);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&loopback),
           static_cast<socklen_t>(loopback_length)) != 0) {
    return std::nullopt;
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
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
