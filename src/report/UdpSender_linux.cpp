#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "report/UdpSocket.h"

namespace {

static_assert(sizeof(sockaddr_in) == 16 && sizeof(sockaddr_in6) == 28);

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
  TSocketAddress result;
  if (target.IPv6) {
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(target.Port);
    std::memcpy(&address.sin6_addr, target.Address.data(), 16);
    std::memcpy(result.Bytes.data(), &address, sizeof address);
    result.Length = sizeof address;
  } else {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(target.Port);
    std::memcpy(&address.sin_addr, target.Address.data(), 4);
    std::memcpy(result.Bytes.data(), &address, sizeof address);
    result.Length = sizeof address;
  }
  return result;
}

TUdpSocketApi& SystemUdpSockets() {
  static TPosixUdpSockets sockets;
  return sockets;
}

// POSIX sockets need no start-up.
void StartSockets() {}
