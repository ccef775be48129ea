#include "transport/StreamSender.h"

#include <array>

#include "transport/StreamFraming.h"

namespace {

TDeliveryOutcome Outcome(const TStreamStatus& status) {
  TDeliveryOutcome outcome;
  outcome.Failure = status.Failure;
  outcome.ErrorNumber = status.ErrorNumber;
  return outcome;
}

// What the server did with our end of the stream: its close (or silence) is delivery, a reset
// says that the report may not have been taken. What it sends meanwhile is passed over.
TDeliveryOutcome AwaitServerClose(TStreamConnection& connection) {
  using TClock = std::chrono::steady_clock;
  const TClock::time_point until = TClock::now() + kServerCloseWait;
  std::array<char, 512> buffer{};
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - TClock::now());
    if (left.count() <= 0 || !connection.Readable(left)) return TDeliveryOutcome{};
    size_t received = 0;
    const TStreamStatus status = connection.Receive(buffer, received);
    if (status.Failure == TDeliveryFailure::ConnectionLost) {
      TDeliveryOutcome lost;
      lost.Failure = TDeliveryFailure::ConnectionLost;
      lost.Detail = "reset by the server";
      return lost;
    }
    if (!status.Ok() || received == 0) return TDeliveryOutcome{};
  }
}

}  // namespace

TDeliveryOutcome SendOverStream(const TTransportChoice& choice, const TServerTarget& server,
                                std::string_view report, TStreamSockets& sockets, TTlsClient& tls,
                                std::chrono::milliseconds limit) {
  const bool over_tls = choice.Kind == TTransportKind::Tls;
  TDeliveryOutcome outcome;
  outcome.Insecure = over_tls && choice.Tls.Insecure;
  if (server.Failure != TTargetFailure::None) {
    outcome.Failure = TDeliveryFailure::NoAddress;
    return outcome;
  }
  // TLS gets ready first: reading the client certificate's key is work of this machine's.
  std::unique_ptr<TTlsSession> session;
  if (over_tls) {
    session = tls.Open(choice.Tls, outcome);
    if (session == nullptr) return outcome;
  }
  TStreamConnect connect = sockets.Connect(server.Target, limit);
  if (!connect.Status.Ok()) {
    TDeliveryOutcome failed = Outcome(connect.Status);
    failed.Insecure = outcome.Insecure;
    return failed;
  }
  const std::string framed =
      FramedReport(report, over_tls ? TStreamFraming::OctetCounting : choice.Framing);
  if (over_tls) return session->Deliver(*connect.Connection, framed);
  const TStreamStatus sent = connect.Connection->Send(framed);
  if (!sent.Ok()) return Outcome(sent);
  connect.Connection->ShutdownSend();
  return AwaitServerClose(*connect.Connection);
}
