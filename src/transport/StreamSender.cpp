#include "transport/StreamSender.h"

#include "transport/StreamFraming.h"

namespace {

TDeliveryOutcome Outcome(const TStreamStatus& status) {
  TDeliveryOutcome outcome;
  outcome.Failure = status.Failure;
  outcome.ErrorNumber = status.ErrorNumber;
  return outcome;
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
  return outcome;
}
