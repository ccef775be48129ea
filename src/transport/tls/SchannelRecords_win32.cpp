#include "transport/tls/SchannelRecords_win32.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "transport/StreamFraming.h"
#include "transport/tls/SchannelStatus.h"
#include "transport/tls/TlsClient.h"

namespace {

// Records of the server's after the handshake, at most; each read is bounded by the stream's
// deadline.
constexpr int kRecords = 256;

// What the server's records said, as far as they were read.
enum class TAnswer {
  More,        // nothing that ends the connection (or an incomplete record)
  Closed,      // its close_notify
  Failed,      // an alert
  Unreadable,  // Schannel takes no more (a session ticket after our close_notify)
};

// One record of the server's from Received: SEC_E_OK (application data, passed over),
// SEC_E_INCOMPLETE_MESSAGE, SEC_I_CONTEXT_EXPIRED (its close_notify), SEC_I_RENEGOTIATE (a
// handshake message after the handshake), or the failure that an alert stands for. What
// follows the record stays in Received.
SECURITY_STATUS Decrypt(TSchannelExchange& exchange) {
  std::string& received = exchange.Received;
  std::array<SecBuffer, 4> buffers = {
      {{static_cast<ULONG>(received.size()), SECBUFFER_DATA, received.data()},
       {0, SECBUFFER_EMPTY, nullptr},
       {0, SECBUFFER_EMPTY, nullptr},
       {0, SECBUFFER_EMPTY, nullptr}}};
  SecBufferDesc message{SECBUFFER_VERSION, static_cast<ULONG>(buffers.size()), buffers.data()};
  const SECURITY_STATUS status =
      SchannelApi().Sspi->DecryptMessage(exchange.Context.Get(), &message, 0, nullptr);
  if (status == SEC_E_INCOMPLETE_MESSAGE) return status;
  size_t extra = 0;
  for (const SecBuffer& buffer : buffers) {
    if (buffer.BufferType == SECBUFFER_EXTRA) {
      extra = std::min<size_t>(buffer.cbBuffer, received.size());
    }
  }
  received.erase(0, received.size() - extra);
  return status;
}

// Takes the records that Received holds; an alert's failure in `failure`.
TAnswer TakeRecords(TSchannelExchange& exchange, TDeliveryOutcome& failure) {
  std::string output;
  for (int record = 0; record < kRecords && !exchange.Received.empty(); ++record) {
    const size_t before = exchange.Received.size();
    const SECURITY_STATUS status = Decrypt(exchange);
    if (status == SEC_E_INCOMPLETE_MESSAGE) return TAnswer::More;
    if (status == SEC_I_CONTEXT_EXPIRED) return TAnswer::Closed;
    if (status == SEC_I_RENEGOTIATE) {
      // A session ticket (RFC 8446 section 4.6.1), which Schannel takes through
      // InitializeSecurityContextW; it says that the server accepted the handshake.
      const SECURITY_STATUS taken = exchange.InitializeWithReceived(output);
      if (!output.empty()) exchange.Send(output);
      if (taken == SEC_E_INCOMPLETE_MESSAGE) return TAnswer::More;
      if (FAILED(taken)) return TAnswer::Unreadable;
    } else if (status != SEC_E_OK) {
      failure = exchange.StatusOutcome(status);
      return TAnswer::Failed;
    } else if (exchange.Received.size() >= before) {
      return TAnswer::Unreadable;
    }
  }
  return TAnswer::More;
}

// After the server's close_notify: to the connection's end. A reset still counts (the server
// dropped what we sent unread); a server that keeps the connection open has answered.
TDeliveryOutcome ToTheEnd(TSchannelExchange& exchange) {
  exchange.Received.clear();
  while (exchange.Read()) exchange.Received.clear();
  if (exchange.StreamFailure.Failure == TDeliveryFailure::ConnectionLost) {
    return exchange.StreamOutcome();
  }
  return TDeliveryOutcome{};
}

}  // namespace

TDeliveryOutcome ServerStillThere(TSchannelExchange& exchange) {
  SecPkgContext_ConnectionInfo info{};
  const bool tls13 = SchannelApi().Sspi->QueryContextAttributesW(
                         exchange.Context.Get(), SECPKG_ATTR_CONNECTION_INFO, &info) == SEC_E_OK &&
                     (info.dwProtocol & SP_PROT_TLS1_3_CLIENT) != 0;
  std::chrono::milliseconds wait = tls13 ? std::chrono::milliseconds(0) : kTls12VerdictWait;
  TDeliveryOutcome failure;
  for (int round = 0; round < kRecords; ++round) {
    switch (TakeRecords(exchange, failure)) {
      case TAnswer::Failed:
        return failure;
      case TAnswer::Closed:
        return exchange.StreamOutcome();
      case TAnswer::Unreadable:
        return TDeliveryOutcome{};
      case TAnswer::More:
        break;
    }
    if (!exchange.Stream.Readable(wait)) return TDeliveryOutcome{};
    wait = std::chrono::milliseconds(0);
    if (!exchange.Read()) return exchange.StreamOutcome();
  }
  return TDeliveryOutcome{};
}

TDeliveryOutcome SendRecords(TSchannelExchange& exchange, std::string_view data) {
  SecPkgContext_StreamSizes sizes{};
  SECURITY_STATUS status = SchannelApi().Sspi->QueryContextAttributesW(
      exchange.Context.Get(), SECPKG_ATTR_STREAM_SIZES, &sizes);
  if (status != SEC_E_OK || sizes.cbMaximumMessage == 0) {
    return DeliveryFailure(TDeliveryFailure::HandshakeFailed,
                           SchannelStatusText(static_cast<uint32_t>(status)));
  }
  std::string record;
  for (std::string_view part : TlsRecords(data)) {
    while (!part.empty()) {
      const size_t size = std::min<size_t>(part.size(), sizes.cbMaximumMessage);
      record.assign(sizes.cbHeader + size + sizes.cbTrailer, '\0');
      std::memcpy(record.data() + sizes.cbHeader, part.data(), size);
      std::array<SecBuffer, 4> buffers = {{
          {sizes.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
          {static_cast<ULONG>(size), SECBUFFER_DATA, record.data() + sizes.cbHeader},
          {sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes.cbHeader + size},
          {0, SECBUFFER_EMPTY, nullptr},
      }};
      SecBufferDesc message{SECBUFFER_VERSION, static_cast<ULONG>(buffers.size()), buffers.data()};
      status = SchannelApi().Sspi->EncryptMessage(exchange.Context.Get(), 0, &message, 0);
      if (status != SEC_E_OK) {
        return DeliveryFailure(TDeliveryFailure::HandshakeFailed,
                               SchannelStatusText(static_cast<uint32_t>(status)));
      }
      // Header, data and trailer lie one after the other in `record`.
      const size_t length = buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
      if (!exchange.Send({record.data(), std::min(length, record.size())})) {
        return exchange.StreamOutcome();
      }
      part.remove_prefix(size);
    }
  }
  return TDeliveryOutcome{};
}

TDeliveryOutcome CloseAndConfirm(TSchannelExchange& exchange) {
  DWORD shutdown = SCHANNEL_SHUTDOWN;
  if (!exchange.SendControl(&shutdown, sizeof shutdown)) exchange.Stream.ShutdownSend();
  if (!exchange.StreamFailure.Ok() &&
      exchange.StreamFailure.Failure != TDeliveryFailure::ConnectionLost) {
    return exchange.StreamOutcome();
  }
  TDeliveryOutcome failure;
  for (int round = 0; round < kRecords; ++round) {
    switch (TakeRecords(exchange, failure)) {
      case TAnswer::Failed:
        return failure;
      case TAnswer::Closed:
      case TAnswer::Unreadable:
        return ToTheEnd(exchange);
      case TAnswer::More:
        break;
    }
    // The end of the stream without the server's close_notify: it read what came before.
    if (!exchange.Read()) {
      return exchange.ServerClosed && exchange.StreamFailure.Ok() ? TDeliveryOutcome{}
                                                                  : exchange.StreamOutcome();
    }
  }
  return DeliveryFailure(TDeliveryFailure::HandshakeFailed, "the server's answer did not end");
}
