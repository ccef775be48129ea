/*
 * Carries out the UDP socket calls with Winsock, passing the SOCKET through THandle and back.
 * Winsock keeps its error number per thread, so LastError has to be asked on the thread whose call
 * failed, before another socket call.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>

#include "transport/SocketAddress.h"
#include "transport/UdpSockets.h"

namespace {

class TWinsockUdpSockets final : public TUdpSockets {
 public:
  std::optional<THandle> Create(bool ipv6) override {
    const SOCKET s = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    // SOCKET is unsigned, so a test for a negative value would never catch a failure.
    if (s == INVALID_SOCKET) return std::nullopt;
    return static_cast<THandle>(s);
  }

  int64_t SendTo(THandle socket, std::string_view data, const TSendTarget& to) override {
    sockaddr_storage address;
    const int address_length =
        FillSocketAddress<sockaddr_in, sockaddr_in6>(to, AF_INET, AF_INET6, address);
    // A datagram cannot come near INT_MAX bytes; a longer text fails rather than being cut.
    const int length = static_cast<int>(std::min<size_t>(data.size(), INT_MAX));
    // On failure sendto returns SOCKET_ERROR, which is -1, so widening the int keeps the value the
    // interface promises.
    return sendto(static_cast<SOCKET>(socket), data.data(), length, 0,
                  reinterpret_cast<const sockaddr*>(&address), address_length);
  }

  void Close(THandle socket) override { closesocket(static_cast<SOCKET>(socket)); }

  int LastError() const override { return WSAGetLastError(); }

  int AddressNotAvailable() const override { return WSAEADDRNOTAVAIL; }
};

}  // namespace

std::unique_ptr<TUdpSockets> MakeUdpSockets(const TSocketLibrary&) {
  return std::make_unique<TWinsockUdpSockets>();
}
