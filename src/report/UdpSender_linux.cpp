#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "report/SocketAddressLayout.h"
#include "report/UdpSocket.h"

namespace {

class TPosixUdpSockets final : public TUdpSocketApi {
 public:
  std::optional<THandle> Create(bool ipv6) override {
    const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return std::nullopt;
    return static_cast<THandle>(fd);
  }

  int64_t SendTo(THandle socket, std::string_view data, const TSocketAddress& to) override {
    return sendto(static_cast<int>(socket), data.data(), data.size(), MSG_NOSIGNAL,
                  reinterpret_cast<const sockaddr*>(to.Bytes.data()),
                  static_cast<socklen_t>(to.Length));
  }

  void Close(THandle socket) override { close(static_cast<int>(socket)); }

  int LastError() const override { return errno; }

  int AddressNotAvailable() const override { return EADDRNOTAVAIL; }
};

}  // namespace

TSocketAddress MakeSocketAddress(const TSendTarget& target) {
  return BuildSocketAddress<sockaddr_in, sockaddr_in6>(target, AF_INET, AF_INET6);
}

TUdpSocketApi& SystemUdpSockets() {
  static TPosixUdpSockets sockets;
  return sockets;
}

// POSIX sockets need no start-up.
void StartSockets() {}
