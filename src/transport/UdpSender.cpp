/*
 * Sends one datagram through a socket that lives for just this call. The socket is created first,
 * even for a server without a usable address, and the closer takes it over only once creation has
 * succeeded.
 */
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

TDeliveryOutcome Failed(TDeliveryFailure failure, int number) {
  TDeliveryOutcome outcome;
  outcome.Failure = failure;
  outcome.ErrorNumber = number;
  return outcome;
}

}  // namespace

TDeliveryOutcome SendSyslogDatagram(const TServerTarget& server, std::string_view datagram,
                                    TUdpSockets& sockets) {
  const std::optional<TUdpSockets::THandle> socket = sockets.Create(server.Target.IPv6);
  if (!socket) return Failed(TDeliveryFailure::UdpSocket, sockets.LastError());
  const TSocketCloser closer(sockets, *socket);
  if (server.Failure != TTargetFailure::None) {
    return Failed(TDeliveryFailure::UdpSend, sockets.AddressNotAvailable());
  }
  const int64_t sent = sockets.SendTo(*socket, datagram, server.Target);
  // A short count fails like -1 does. The error number is read while the return value is built,
  // before the closer's Close could change it.
  if (sent != static_cast<int64_t>(datagram.size())) {
    return Failed(TDeliveryFailure::UdpSend, sockets.LastError());
  }
  return TDeliveryOutcome{};
}
