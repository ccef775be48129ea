#include "transport/tls/SchannelExchange_win32.h"

#include <optional>

#include "system/WideText.h"
#include "transport/tls/SchannelCertificate_win32.h"
#include "transport/tls/SchannelCredentials_win32.h"
#include "transport/tls/SchannelRecords_win32.h"
#include "transport/tls/SchannelStatus.h"
#include "transport/tls/ServerCertificate.h"
#include "transport/tls/ServerNameIndication.h"
#include "transport/tls/TlsClient.h"

namespace {

// Steps of the handshake at most; each read is bounded by the stream's deadline.
constexpr int kRounds = 64;

// Our decision on the server's certificate, as soon as Schannel has it (before our next
// handshake message goes out), or at the latest when the handshake ends (`ended`). nullopt
// while it is not there yet, and once it is accepted.
std::optional<TDeliveryOutcome> Judge(TSchannelExchange& exchange, bool ended) {
  if (exchange.Judged) return std::nullopt;
  PCCERT_CONTEXT raw = nullptr;
  if (SchannelApi().Sspi->QueryContextAttributesW(
          exchange.Context.Get(), SECPKG_ATTR_REMOTE_CERT_CONTEXT, &raw) != SEC_E_OK ||
      raw == nullptr) {
    if (!ended) return std::nullopt;
    return DeliveryFailure(TDeliveryFailure::HandshakeFailed, "the server sent no certificate");
  }
  const TCertContext leaf(raw);
  const TTlsPolicy& policy = exchange.Policy;
  std::string error;
  std::optional<TServerCertificate> certificate = ReadServerCertificate(
      leaf.get(), !policy.Insecure && !policy.Pinned(), exchange.Anchors, error);
  if (!certificate) return DeliveryFailure(TDeliveryFailure::HandshakeFailed, error);
  // The version is settled by the server's hello, which came before its certificate.
  SecPkgContext_ConnectionInfo connection{};
  if (SchannelApi().Sspi->QueryContextAttributesW(
          exchange.Context.Get(), SECPKG_ATTR_CONNECTION_INFO, &connection) == SEC_E_OK) {
    certificate->Version = SchannelProtocolVersion(connection.dwProtocol);
  }
  TDeliveryOutcome decision = JudgeServerCertificate(*certificate, policy);
  if (!decision.Delivered()) return decision;
  exchange.Judged = true;
  return std::nullopt;
}

// Tells the server why we end the handshake (RFC 8446 section 6.2), where Schannel can.
TDeliveryOutcome Refuse(TSchannelExchange& exchange, TDeliveryOutcome refusal) {
  DWORD alert = TLS1_ALERT_BAD_CERTIFICATE;
  if (refusal.Failure == TDeliveryFailure::NotTrusted) alert = TLS1_ALERT_UNKNOWN_CA;
  if (refusal.Failure == TDeliveryFailure::Expired) alert = TLS1_ALERT_CERTIFICATE_EXPIRED;
  if (refusal.Failure == TDeliveryFailure::VersionOrCipher) alert = TLS1_ALERT_PROTOCOL_VERSION;
  SCHANNEL_ALERT_TOKEN token{SCHANNEL_ALERT, TLS1_ALERT_FATAL, alert};
  exchange.SendControl(&token, sizeof token);
  return refusal;
}

// The handshake, the server's certificate judged on the way; Delivered when it ended.
TDeliveryOutcome Handshake(TSchannelExchange& exchange) {
  std::string output;
  SECURITY_STATUS status = exchange.Initialize(nullptr, output);
  for (int round = 0; round < kRounds; ++round) {
    if (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED) {
      std::optional<TDeliveryOutcome> refusal = Judge(exchange, status == SEC_E_OK);
      if (refusal) return Refuse(exchange, std::move(*refusal));
    }
    if (!output.empty() && !exchange.Send(output)) return exchange.StreamOutcome();
    if (status == SEC_E_OK) return TDeliveryOutcome{};
    if (status == SEC_I_INCOMPLETE_CREDENTIALS) {
      // The server asked for a certificate that we do not have: once more without one.
      if (exchange.AskedWithoutCertificate) return exchange.StatusOutcome(status);
      exchange.AskedWithoutCertificate = true;
    } else if (status != SEC_I_CONTINUE_NEEDED && status != SEC_E_INCOMPLETE_MESSAGE) {
      return exchange.StatusOutcome(status);
    } else if ((status == SEC_E_INCOMPLETE_MESSAGE || exchange.Received.empty()) &&
               !exchange.Read()) {
      return exchange.StreamOutcome();
    }
    status = exchange.InitializeWithReceived(output);
  }
  return DeliveryFailure(TDeliveryFailure::HandshakeFailed, "the handshake did not end");
}

// One delivery: the client certificate, the trust anchors and the credentials, made before
// anything is connected.
class TSchannelSession final : public TTlsSession {
 public:
  explicit TSchannelSession(const TTlsPolicy& policy) : policy_(policy) {}

  // The client certificate read, the anchors loaded, the credentials acquired; else the failure.
  TDeliveryOutcome Prepare() {
    std::string error;
    if (!policy_.ClientCertFile.empty() && !client_.Load(policy_.ClientCertFile, error)) {
      return DeliveryFailure(TDeliveryFailure::Settings, error);
    }
    if (!policy_.ClientCertStore.empty() &&
        !client_.LoadFromMachineStore(policy_.ClientCertStore, error)) {
      return DeliveryFailure(TDeliveryFailure::Settings, error);
    }
    if (!policy_.Insecure && !policy_.Pinned() && !policy_.CaFile.empty()) {
      anchors_ = LoadTrustAnchors(policy_.CaFile, error);
      if (anchors_ == nullptr) return DeliveryFailure(TDeliveryFailure::Settings, error);
    }
    const SECURITY_STATUS status = credentials_.Acquire(client_.Get());
    if (status == SEC_E_OK) return TDeliveryOutcome{};
    const std::string words =
        "Schannel refused the credentials: " + SchannelStatusText(static_cast<uint32_t>(status));
    if (client_.Get() != nullptr) {
      const std::string key = policy_.ClientCertFile.empty()
                                  ? "TlsClientCertStore " + policy_.ClientCertStore
                                  : "TlsClientCert " + policy_.ClientCertFile;
      return DeliveryFailure(TDeliveryFailure::Settings, key + ": " + words);
    }
    return DeliveryFailure(TDeliveryFailure::TlsUnavailable, words);
  }

  TDeliveryOutcome Deliver(TStreamConnection& stream, std::string_view data) override {
    TSchannelExchange exchange{.Stream = stream,
                               .Policy = policy_,
                               .Credentials = credentials_.Get(),
                               .Anchors = anchors_.get(),
                               .ClientCertificateGiven = client_.Get() != nullptr,
                               .Target = Utf8ToWide(SniHostName(policy_.ServerName))};
    TDeliveryOutcome outcome = Handshake(exchange);
    if (outcome.Delivered()) outcome = ServerStillThere(exchange);
    if (outcome.Delivered()) outcome = SendRecords(exchange, data);
    if (outcome.Delivered()) outcome = CloseAndConfirm(exchange);
    outcome.Insecure = policy_.Insecure;
    return outcome;
  }

 private:
  const TTlsPolicy& policy_;
  TClientCertificate client_;  // outlives the credentials that use it
  TCertStore anchors_;
  TSchannelCredentials credentials_;
};

class TSchannelTlsClient final : public TTlsClient {
 public:
  std::unique_ptr<TTlsSession> Open(const TTlsPolicy& policy, TDeliveryOutcome& failure) override {
    std::string error;
    if (LoadSchannelApi(error) == nullptr) {
      failure = DeliveryFailure(TDeliveryFailure::TlsUnavailable, error);
    } else {
      auto session = std::make_unique<TSchannelSession>(policy);
      failure = session->Prepare();
      if (failure.Delivered()) return session;
    }
    failure.Insecure = policy.Insecure;
    return nullptr;
  }
};

}  // namespace

std::unique_ptr<TTlsClient> MakeTlsClient() { return std::make_unique<TSchannelTlsClient>(); }
