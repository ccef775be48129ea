#include "transport/UdpSender.h"

namespace {

// Closes the socket on every way out of a send.
class TSocketCloser {
 public:
  TSocketCloser(TUdpSockets& sockets, TUdpSockets::THandle socket)
      : sockets_(sockets), socket_(socket) {}
  ~TSocketCloser() { sockets_.Close(socket_); }
  TSocketCloser(const TSocketCloser&) = delete;
  TSocketCloser& operator=(const TSocketCloser&) = delete;

 private:
  TUdpSockets& sockets_;
  TUdpSockets::THandle socket_;
};

std::string ErrorText(const char* prefix, int number) {
  return std::string(prefix) + " [" + std::to_string(number) + "]";
}

}  // namespace

std::string SendSyslogDatagram(const TServerTarget& server, std::string_view datagram,
                               TUdpSockets& sockets) {
  const std::optional<TUdpSockets::THandle> socket = sockets.Create(server.Target.IPv6);
  if (!socket) return ErrorText("Could not create UDP socket", sockets.LastError());
  const TSocketCloser closer(sockets, *socket);
  if (server.Failure != TTargetFailure::None) {
    return ErrorText("SendTo error", sockets.AddressNotAvailable());
  }
  const int64_t sent = sockets.SendTo(*socket, datagram, server.Target);
  if (sent != static_cast<int64_t>(datagram.size())) {
    return ErrorText("SendTo error", sockets.LastError());
  }
  return std::string();
}
