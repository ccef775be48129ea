#include "transport/DeliveryOutcome.h"

namespace {

const char* BaseText(TDeliveryFailure failure) {
  switch (failure) {
    case TDeliveryFailure::None:
      return "";
    case TDeliveryFailure::Settings:
      return "settings";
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
  if (outcome.ErrorNumber != 0) text += " [" + std::to_string(outcome.ErrorNumber) + "]";
  if (!outcome.Detail.empty()) text += ": " + outcome.Detail;
  if (outcome.RefusedCertificate) text += " (" + PinText(*outcome.RefusedCertificate, pins) + ")";
  if (outcome.Insecure) text += std::string(" (") + kInsecureNote + ")";
  return text;
}
