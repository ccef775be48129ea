#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Settings.h"
#include "transport/tls/TlsPolicy.h"

enum class TTransportKind { Udp, Tcp, Tls };

// How reports are delimited on a stream (RFC 6587 section 3.4).
enum class TStreamFraming {
  OctetCounting,  // "LEN SP MSG" (section 3.4.1); TLS always (RFC 5425 section 4.3)
  LineFeed,       // MSG LF (section 3.4.2)
};

// The delivery that the settings ask for, checked before anything is looked up or sent.
struct TTransportChoice {
  TTransportKind Kind = TTransportKind::Udp;
  TStreamFraming Framing = TStreamFraming::OctetCounting;
  uint16_t DefaultPort = 514;  // for an empty or non-numeric port text: 6514 for TLS
  TTlsPolicy Tls;              // for Kind Tls
  // Non-empty: the keys name no delivery ("Transport=tsl is not udp, tcp or tls"); nothing
  // may then be sent, not even over UDP (a typing error must not send in the clear).
  std::string Error;
};

// Reads the transport keys for a report to `server_text` (the SyslogServerIp text): the kind
// and framing (ASCII case ignored), and for TLS the policy: the pin parsed, the expected name
// taken from TlsServerName or else from the server text, host name or address.
TTransportChoice ChooseTransport(const TDeliverySettings& delivery, std::string_view server_text);
