#pragma once

#include <chrono>
#include <string_view>

#include "addressing/ServerTarget.h"
#include "core/WaitLimits.h"
#include "transport/DeliveryOutcome.h"
#include "transport/StreamSockets.h"
#include "transport/TransportChoice.h"
#include "transport/tls/TlsClient.h"

// How long a TCP delivery waits, after its report and the end of its sending side, for the
// server's own close, inside the delivery limit.
inline constexpr std::chrono::milliseconds kServerCloseWait{1000};

// Sends one report (its bytes exactly) over TCP or TLS to `target`: for TLS opens a session
// first (nothing is connected when that fails), connects, frames the report (octet counting
// for TLS, `choice.Framing` for TCP), sends it (through the session for TLS) and closes;
// connect, handshake and send together within `limit`. Over TCP, after the report our sending
// side is ended and the server's close awaited for kServerCloseWait: a reset before it is
// ConnectionLost ("reset by the server"); its close, or nothing within the wait, is delivery. A
// server without an address to connect to (a host name without an answer, 0.0.0.0 or ::) is
// NoAddress, nothing connected. `choice` must have no Error and a Kind of Tcp or Tls.
TDeliveryOutcome SendOverStream(const TTransportChoice& choice, const TServerTarget& server,
                                std::string_view report, TStreamSockets& sockets, TTlsClient& tls,
                                std::chrono::milliseconds limit = kDeliveryLimit);
