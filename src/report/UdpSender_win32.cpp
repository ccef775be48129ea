#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>

#include "report/SocketAddressLayout.h"
#include "report/UdpSocket.h"

namespace {

WSADATA g_socket_library;

class TWinsockUdpSockets final : public TUdpSocketApi {
 public:
  std::optional<THandle> Create(bool ipv6) override {
    const SOCKET s = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) return std::nullopt;
    return static_cast<THandle>(s);
  }

  int64_t SendTo(THandle socket, std::string_view data, const TSocketAddress& to) override {
    // A datagram cannot come near INT_MAX bytes; a longer text fails rather than being cut.
    const int length = static_cast<int>(std::min<size_t>(data.size(), INT_MAX));
    return sendto(static_cast<SOCKET>(socket), data.data(), length, 0,
                  reinterpret_cast<const sockaddr*>(to.Bytes.data()), to.Length);
  }

  void Close(THandle socket) override { closesocket(static_cast<SOCKET>(socket)); }

  int LastError() const override { return WSAGetLastError(); }

  int AddressNotAvailable() const override { return WSAEADDRNOTAVAIL; }
};

}  // namespace

TSocketAddress MakeSocketAddress(const TSendTarget& target) {
  return BuildSocketAddress<sockaddr_in, sockaddr_in6>(target, AF_INET, AF_INET6);
}

TUdpSocketApi& SystemUdpSockets() {
  static TWinsockUdpSockets sockets;
  return sockets;
}

// Windows Sockets 2.2; the result shows only when a socket cannot be created.
void StartSockets() { WSAStartup(MAKEWORD(2, 2), &g_socket_library); }
