#include "transport/DeliveryOutcome.h"

namespace {

const char* BaseText(TDeliveryFailure failure) {
  switch (failure) {
    case TDeliveryFailure::None:
      return "";
    case TDeliveryFailure::Settings:
      return "settings";
    case TDeliveryFailure::UdpSocket:
      return "Could not create UDP socket";
    case TDeliveryFailure::UdpSend:
      return "SendTo error";
    case TDeliveryFailure::NoTimeLeft:
      return "not tried, no time left";
    case TDeliveryFailure::TlsUnavailable:
      return "TLS not available";
    case TDeliveryFailure::NoAddress:
      return "no address for the server";
    case TDeliveryFailure::Refused:
      return "connection refused";
    case TDeliveryFailure::NoAnswerInTime:
      return "no answer in time";
    case TDeliveryFailure::ConnectionFailed:
      return "connection failed";
    case TDeliveryFailure::ConnectionLost:
      return "connection lost";
    case TDeliveryFailure::NotTrusted:
      return "certificate not trusted";
    case TDeliveryFailure::NameMismatch:
      return "name mismatch";
    case TDeliveryFailure::PinMismatch:
      return "pin mismatch";
    case TDeliveryFailure::Expired:
      return "certificate expired";
    case TDeliveryFailure::TooWeak:
      return "certificate key or signature too weak";
    case TDeliveryFailure::NotForServers:
      return "certificate not for servers";
    case TDeliveryFailure::ClientCertRefused:
      return "client certificate refused";
    case TDeliveryFailure::VersionOrCipher:
      return "TLS version or cipher refused";
    case TDeliveryFailure::HandshakeFailed:
      return "TLS handshake failed";
  }
  return "";
}

}  // namespace

std::string FailureText(const TDeliveryOutcome& outcome, TPinNotation pins) {
  if (outcome.Delivered()) return std::string();
  std::string text = BaseText(outcome.Failure);
  // UDP's texts always carry the number, 0 too, as they always have.
  if (outcome.ErrorNumber != 0 || IsDatagramFailure(outcome.Failure)) {
    text += " [" + std::to_string(outcome.ErrorNumber) + "]";
  }
  if (!outcome.Detail.empty()) text += ": " + outcome.Detail;
  if (outcome.RefusedCertificate) text += " (" + PinText(*outcome.RefusedCertificate, pins) + ")";
  if (outcome.Insecure) text += std::string(" (") + kInsecureNote + ")";
  return text;
}

bool IsDatagramFailure(TDeliveryFailure failure) {
  return failure == TDeliveryFailure::UdpSocket || failure == TDeliveryFailure::UdpSend;
}

std::string ServerAndPort(const TServerAttempt& attempt) {
  return attempt.Server + ":" + attempt.Port;
}

std::string AttemptFailures(std::span<const TServerAttempt> attempts, TPinNotation pins,
                            std::string_view separator) {
  std::string text;
  for (const TServerAttempt& attempt : attempts) {
    TDeliveryOutcome outcome = attempt.Outcome;
    outcome.Insecure = false;
    if (!text.empty()) text += separator;
    text += ServerAndPort(attempt) + ": " + FailureText(outcome, pins);
  }
  return text;
}

std::string DeliveryCaption(std::span<const TServerAttempt> attempts) {
  if (attempts.back().Outcome.Delivered()) return "Sent to " + ServerAndPort(attempts.back());
  return "Error sending to " + ServerAndPort(attempts.front());
}

std::string FailoverLine(std::span<const TServerAttempt> attempts, TPinNotation pins) {
  return "Sent to failover server " + ServerAndPort(attempts.back()) + " (" +
         AttemptFailures(attempts.first(attempts.size() - 1), pins, "; ") + ")";
}
