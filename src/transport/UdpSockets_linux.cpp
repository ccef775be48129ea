/*
 * Carries out the UDP socket calls with POSIX functions, passing the file descriptor through
 * THandle and narrowing it back for each call. The objects hold no state of their own: LastError
 * reads errno, which a later library call may overwrite, so it has to be asked straight after the
 * failure.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "transport/SocketAddress.h"
#include "transport/UdpSockets.h"

namespace {

class TPosixUdpSockets final : public TUdpSockets {
 public:
  std::optional<THandle> Create(bool ipv6) override {
    // SOCK_CLOEXEC keeps the descriptor from staying open in a program started by exec.
    const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return std::nullopt;
    return static_cast<THandle>(fd);
  }

  int64_t SendTo(THandle socket, std::string_view data, const TSendTarget& to) override {
    sockaddr_storage address;
    const int length = FillSocketAddress<sockaddr_in, sockaddr_in6>(to, AF_INET, AF_INET6, address);
    return sendto(static_cast<int>(socket), data.data(), data.size(), MSG_NOSIGNAL,
                  reinterpret_cast<const sockaddr*>(&address), static_cast<socklen_t>(length));
  }

  void Close(THandle socket) override { close(static_cast<int>(socket)); }

  int LastError() const override { return errno; }

  int AddressNotAvailable() const override { return EADDRNOTAVAIL; }
};

}  // namespace

std::unique_ptr<TUdpSockets> MakeUdpSockets(const TSocketLibrary&) {
  return std::make_unique<TPosixUdpSockets>();
}
