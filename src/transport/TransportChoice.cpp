/*
 * Turns the transport settings and the server text into one choice, reporting problems as text
 * instead of throwing. ChooseTransport trims and upper-cases the kind, then branches: TLS leaves
 * early with its policy filled in by TlsPolicyError, UDP leaves before the framing is read, and
 * TCP goes on to the framing. An error can leave the other fields half filled, so Error has to be
 * tested before they are used.
 */
#include "transport/TransportChoice.h"

#include "addressing/ServerTarget.h"
#include "core/AsciiText.h"

namespace {

std::string TlsPolicyError(const TDeliverySettings& delivery, std::string_view server_text,
                           TTlsPolicy& policy) {
  policy.CaFile = delivery.TlsCaFile;
  policy.ClientCertFile = delivery.TlsClientCert;
  policy.ClientCertStore = std::string(Trim(delivery.TlsClientCertStore));
  if (!policy.ClientCertFile.empty() && !policy.ClientCertStore.empty()) {
    return "TlsClientCert and TlsClientCertStore name two client certificates";
  }
  policy.Insecure = delivery.TlsInsecure;
  if (!delivery.TlsPinSha256.empty()) {
    // Several pins, separated by commas: a server's next certificate pinned before it changes.
    size_t start = 0;
    size_t comma = 0;
    // The last piece has no comma: find gives npos, and substr cuts the huge length down to the
    // rest of the text. With one 71-character pin and a trailing comma, the second round starts at
    // 72, the end of the text, and the empty piece is rejected.
    do {
      comma = delivery.TlsPinSha256.find(',', start);
      const std::optional<TSha256Digest> pin = ParsePinSha256(
          Trim(std::string_view(delivery.TlsPinSha256).substr(start, comma - start)));
      if (!pin) return "TlsPinSha256 is not sha256: and 64 hex digits";
      policy.Pins.push_back(*pin);
      start = comma + 1;
    } while (comma != std::string::npos);
  }
  const std::string_view named = Trim(delivery.TlsServerName);
  const std::string_view server = Trim(server_text);
  // An explicit name wins over the server text. With neither, ServerName stays empty, which is
  // accepted only with a pin or in insecure mode.
  if (!named.empty()) {
    policy.ServerName = named;
  } else if (!server.empty()) {
    policy.ServerName = server;  // an address is then matched against the address entries
  } else if (!policy.Pinned() && !policy.Insecure) {
    return "TlsServerName is needed for a server without a name";
  }
  return std::string();
}

}  // namespace

TTransportChoice ChooseTransport(const TDeliverySettings& delivery, std::string_view server_text) {
  TTransportChoice choice;
  const std::string kind = UpperCaseAscii(Trim(delivery.Transport));
  if (kind == "TCP") {
    choice.Kind = TTransportKind::Tcp;
  } else if (kind == "TLS") {
    choice.Kind = TTransportKind::Tls;
    choice.DefaultPort = kSyslogTlsPort;
    choice.Error = TlsPolicyError(delivery, server_text, choice.Tls);
    return choice;
  } else if (!kind.empty() && kind != "UDP") {
    choice.Error = "Transport=" + delivery.Transport + " is not udp, tcp or tls";
    return choice;
  }
  choice.DefaultPort = kSyslogPort;
  if (choice.Kind != TTransportKind::Tcp) return choice;
  const std::string framing = UpperCaseAscii(Trim(delivery.TcpFraming));
  if (framing == "LF") {
    choice.Framing = TStreamFraming::LineFeed;
  } else if (!framing.empty() && framing != "OCTET") {
    choice.Error = "TcpFraming=" + delivery.TcpFraming + " is not octet or lf";
  }
  return choice;
}
