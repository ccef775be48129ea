#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "addressing/SendTarget.h"
#include "transport/DeliveryOutcome.h"
#include "transport/SocketLibrary.h"

// How one call on a stream went: Failure None, or NoAnswerInTime (the deadline passed),
// Refused, ConnectionFailed or ConnectionLost with the platform's error number.
struct TStreamStatus {
  TDeliveryFailure Failure = TDeliveryFailure::None;
  int ErrorNumber = 0;

  bool Ok() const { return Failure == TDeliveryFailure::None; }
  bool operator==(const TStreamStatus&) const = default;
};

// One connected TCP stream. Every call waits at most until the deadline that Connect set, so
// connect, handshake and send together end within the delivery limit. Each Send goes out at
// once (TCP_NODELAY): the report follows the TLS handshake's last message in the same flight,
// so a server that drops the connection after the handshake finds it unread and resets.
// Destroying it closes the socket.
class TStreamConnection {
 public:
  virtual ~TStreamConnection() = default;

  // Sends every byte of `data`; a failure may leave part of it sent.
  virtual TStreamStatus Send(std::string_view data) = 0;
  // Waits for bytes and takes what has arrived, at most `buffer.size()` (at least 1); sets
  // `received`, 0 when the server has closed its side.
  virtual TStreamStatus Receive(std::span<char> buffer, size_t& received) = 0;
  // Whether bytes (or the server's close) can be taken within `limit`, never waiting past the
  // deadline: a TLS library asks it before it reads.
  virtual bool Readable(std::chrono::milliseconds limit) = 0;
  // Ends our sending side (a TCP FIN after every byte sent); the receiving side stays open.
  virtual void ShutdownSend() = 0;
};

struct TStreamConnect {
  std::unique_ptr<TStreamConnection> Connection;  // set exactly when Status is Ok
  TStreamStatus Status;
};

// The machine's TCP client sockets.
class TStreamSockets {
 public:
  virtual ~TStreamSockets() = default;

  // Connects to `target`; the connection's calls then share the deadline now + `limit`. Refused
  // when the server's machine answers with a reset, NoAnswerInTime when nothing answers by the
  // deadline, ConnectionFailed for any other failure.
  virtual TStreamConnect Connect(const TSendTarget& target, std::chrono::milliseconds limit) = 0;
};

// The machine's TCP client sockets, made once by the platform at start-up.
std::unique_ptr<TStreamSockets> MakeStreamSockets(const TSocketLibrary& library);
