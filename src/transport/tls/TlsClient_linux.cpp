#include <array>
#include <cerrno>
#include <optional>

#include "transport/StreamFraming.h"
#include "transport/tls/GnuTlsCertificate_linux.h"
#include "transport/tls/GnuTlsClientCertificate_linux.h"
#include "transport/tls/GnuTls_linux.h"
#include "transport/tls/ServerCertificate.h"
#include "transport/tls/ServerNameIndication.h"
#include "transport/tls/TlsAlert.h"
#include "transport/tls/TlsClient.h"

namespace {

// TLS 1.3 and 1.2, nothing older; GnuTLS's usual ciphers of those versions.
constexpr char kPriorities[] = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";

// What the callbacks of one exchange share with it.
struct TSession {
  const TGnuTls& GnuTls;
  TStreamConnection& Stream;
  const TTlsPolicy& Policy;
  gnutls_x509_trust_list_t Anchors = nullptr;  // null: the chain is not asked
  gnutls_session_t Handle = nullptr;
  TStreamStatus StreamFailure;              // the stream's first failed call
  bool ServerClosed = false;                // the stream read the server's close
  std::optional<TDeliveryOutcome> Refusal;  // the verify callback's decision, when it refused
};

TDeliveryOutcome Failed(TDeliveryFailure failure, std::string detail = std::string()) {
  TDeliveryOutcome outcome;
  outcome.Failure = failure;
  outcome.Detail = std::move(detail);
  return outcome;
}

// A send that the server's close refused is taken as done: the alert that the server sent
// before it closed (a refusal of our certificate) is still to be read, and names the failure.
ssize_t Push(gnutls_transport_ptr_t pointer, const void* data, size_t size) {
  TSession& session = *static_cast<TSession*>(pointer);
  const TStreamStatus status = session.Stream.Send({static_cast<const char*>(data), size});
  if (status.Ok()) return static_cast<ssize_t>(size);
  if (session.StreamFailure.Ok()) session.StreamFailure = status;
  if (status.Failure == TDeliveryFailure::ConnectionLost) return static_cast<ssize_t>(size);
  session.GnuTls.TransportSetErrno(session.Handle, EIO);
  return -1;
}

ssize_t Pull(gnutls_transport_ptr_t pointer, void* data, size_t size) {
  TSession& session = *static_cast<TSession*>(pointer);
  size_t received = 0;
  const TStreamStatus status = session.Stream.Receive({static_cast<char*>(data), size}, received);
  if (status.Ok()) {
    if (received == 0) session.ServerClosed = true;
    return static_cast<ssize_t>(received);
  }
  if (session.StreamFailure.Ok()) session.StreamFailure = status;
  session.GnuTls.TransportSetErrno(session.Handle, EIO);
  return -1;
}

// GnuTLS asks before it reads; GNUTLS_INDEFINITE_TIMEOUT waits for the stream's deadline.
int PullTimeout(gnutls_transport_ptr_t pointer, unsigned milliseconds) {
  TSession& session = *static_cast<TSession*>(pointer);
  return session.Stream.Readable(std::chrono::milliseconds(milliseconds)) ? 1 : 0;
}

// Called by GnuTLS once the server's Certificate message is in: the decision is ours.
int VerifyServer(gnutls_session_t handle) {
  std::string ignored;
  const TGnuTls& gnutls = *LoadGnuTls(ignored);
  TSession& session = *static_cast<TSession*>(gnutls.SessionGetPtr(handle));
  std::string error;
  const std::optional<TServerCertificate> certificate =
      ReadServerCertificate(gnutls, handle, session.Anchors, error);
  if (!certificate) {
    session.Refusal = Failed(TDeliveryFailure::HandshakeFailed, error);
  } else {
    const TDeliveryOutcome decision = JudgeServerCertificate(*certificate, session.Policy);
    if (!decision.Delivered()) session.Refusal = decision;
  }
  return session.Refusal ? GNUTLS_E_CERTIFICATE_ERROR : 0;
}

// Owns the credentials: no trust anchors (the decision is VerifyServer's), our client
// certificate when there is one.
class TCredentials {
 public:
  explicit TCredentials(const TGnuTls& gnutls) : gnutls_(gnutls) {
    if (gnutls_.CertificateAllocateCredentials(&handle_) < 0) handle_ = nullptr;
  }
  ~TCredentials() {
    if (handle_ != nullptr) gnutls_.CertificateFreeCredentials(handle_);
  }
  TCredentials(const TCredentials&) = delete;
  TCredentials& operator=(const TCredentials&) = delete;

  gnutls_certificate_credentials_t Get() const { return handle_; }

 private:
  const TGnuTls& gnutls_;
  gnutls_certificate_credentials_t handle_ = nullptr;
};

// Owns the session handle.
class TSessionHandle {
 public:
  explicit TSessionHandle(const TGnuTls& gnutls) : gnutls_(gnutls) {
    if (gnutls_.Init(&handle_, GNUTLS_CLIENT) < 0) handle_ = nullptr;
  }
  ~TSessionHandle() {
    if (handle_ != nullptr) gnutls_.Deinit(handle_);
  }
  TSessionHandle(const TSessionHandle&) = delete;
  TSessionHandle& operator=(const TSessionHandle&) = delete;

  gnutls_session_t Get() const { return handle_; }

 private:
  const TGnuTls& gnutls_;
  gnutls_session_t handle_ = nullptr;
};

// SNI carries host names only (RFC 6066 section 3), without a final dot.
bool SetUp(const TSession& session, gnutls_certificate_credentials_t credentials) {
  const TGnuTls& gnutls = session.GnuTls;
  gnutls_session_t handle = session.Handle;
  if (gnutls.PrioritySetDirect(handle, kPriorities, nullptr) < 0 ||
      gnutls.CredentialsSet(handle, GNUTLS_CRD_CERTIFICATE, credentials) < 0) {
    return false;
  }
  const std::string name = SniHostName(session.Policy.ServerName);
  if (!name.empty() &&
      gnutls.ServerNameSet(handle, GNUTLS_NAME_DNS, name.data(), name.size()) < 0) {
    return false;
  }
  auto* pointer = const_cast<TSession*>(&session);
  gnutls.SessionSetPtr(handle, pointer);
  gnutls.TransportSetPtr(handle, pointer);
  gnutls.TransportSetPushFunction(handle, Push);
  gnutls.TransportSetPullFunction(handle, Pull);
  gnutls.TransportSetPullTimeoutFunction(handle, PullTimeout);
  return true;
}

// A connection that the server ended after it had asked for our certificate, without an alert:
// a refusal of our certificate (rsyslog checks its permitted peers after the handshake).
TDeliveryOutcome ForOurCertificate(const TSession& session, TDeliveryOutcome outcome) {
  if (outcome.Failure == TDeliveryFailure::ConnectionLost &&
      session.GnuTls.CertificateRequested(session.Handle) != 0) {
    outcome.Failure = TDeliveryFailure::ClientCertRefused;
    outcome.ErrorNumber = 0;
    outcome.Detail = "the server ended the connection";
  }
  return outcome;
}

// What a failed GnuTLS call (`result`) comes to, in the terms of the delivery.
TDeliveryOutcome FailureOf(const TSession& session, int result) {
  const TGnuTls& gnutls = session.GnuTls;
  if (session.Refusal) return *session.Refusal;
  if (result == GNUTLS_E_FATAL_ALERT_RECEIVED) {
    const gnutls_alert_description_t alert = gnutls.AlertGet(session.Handle);
    const TDeliveryFailure failure =
        FailureForServerAlert(alert, gnutls.CertificateRequested(session.Handle) != 0);
    const char* name = gnutls.AlertGetName(alert);
    return Failed(failure, failure == TDeliveryFailure::HandshakeFailed && name != nullptr
                               ? std::string("the server sent ") + name
                               : std::string());
  }
  if (!session.StreamFailure.Ok()) {
    TDeliveryOutcome outcome = Failed(session.StreamFailure.Failure);
    outcome.ErrorNumber = session.StreamFailure.ErrorNumber;
    return ForOurCertificate(session, outcome);
  }
  switch (result) {
    case GNUTLS_E_UNSUPPORTED_VERSION_PACKET:
    case GNUTLS_E_NO_CIPHER_SUITES:
    case GNUTLS_E_UNKNOWN_CIPHER_SUITE:
    case GNUTLS_E_NO_COMMON_KEY_SHARE:
    case GNUTLS_E_INSUFFICIENT_SECURITY:
    case GNUTLS_E_UNWANTED_ALGORITHM:
      return Failed(TDeliveryFailure::VersionOrCipher);
    default:
      break;
  }
  if (session.ServerClosed) {
    return ForOurCertificate(session,
                             Failed(TDeliveryFailure::ConnectionLost, "closed by the server"));
  }
  return Failed(TDeliveryFailure::HandshakeFailed, gnutls.StrError(result));
}

// Runs a GnuTLS call to its end: it is called again after a result that is no fatal error (a
// warning alert, an interruption), a bounded number of times; our stream's calls end at its
// deadline, so each round does too.
template <typename TCall>
int ToTheEnd(const TGnuTls& gnutls, TCall call) {
  constexpr int kRounds = 16;
  int result = call();
  for (int round = 1; round < kRounds && result < 0 && gnutls.ErrorIsFatal(result) == 0; ++round) {
    result = call();
  }
  return result;
}

// close_notify, then the server's: it answers ours once it has read everything before it (RFC
// 5425 section 4.4), and then ends the connection. A TLS 1.3 server that refuses our certificate
// sends its alert only after the handshake, and it comes here. A server that drops the
// connection with the report unread makes TCP end it with a reset, which the stream reports.
TDeliveryOutcome CloseAndConfirm(TSession& session) {
  const TGnuTls& gnutls = session.GnuTls;
  const int result = ToTheEnd(gnutls, [&] { return gnutls.Bye(session.Handle, GNUTLS_SHUT_RDWR); });
  // An end of the stream without the server's close_notify: it read what came before.
  const bool ended = result == GNUTLS_E_PREMATURE_TERMINATION && session.ServerClosed;
  if ((result < 0 && !ended) || !session.StreamFailure.Ok()) {
    return FailureOf(session, result);
  }
  // To the connection's end: a reset that follows the server's close_notify still counts.
  std::array<char, 256> buffer{};
  size_t received = buffer.size();
  TStreamStatus status;
  while (!session.ServerClosed && status.Ok() && received > 0) {
    status = session.Stream.Receive(buffer, received);
    session.ServerClosed = received == 0;
  }
  if (status.Failure == TDeliveryFailure::ConnectionLost) {
    TDeliveryOutcome lost = Failed(TDeliveryFailure::ConnectionLost);
    lost.ErrorNumber = status.ErrorNumber;
    return ForOurCertificate(session, lost);
  }
  return TDeliveryOutcome{};  // closed, or the server answered and keeps the connection open
}

// A TLS 1.2 server's verdict on us after its handshake (kTls12VerdictWait): the end of the
// connection, or an alert, before the report goes.
TDeliveryOutcome AwaitTls12Verdict(TSession& session) {
  const TGnuTls& gnutls = session.GnuTls;
  if (gnutls.ProtocolGetVersion(session.Handle) != GNUTLS_TLS1_2 ||
      !session.Stream.Readable(kTls12VerdictWait)) {
    return TDeliveryOutcome{};
  }
  std::array<char, 256> buffer{};
  const ssize_t result = gnutls.RecordRecv(session.Handle, buffer.data(), buffer.size());
  if (result > 0) return TDeliveryOutcome{};  // data of the server's own: nothing ends
  if (result < 0 && !session.ServerClosed) return FailureOf(session, static_cast<int>(result));
  return ForOurCertificate(session,
                           Failed(TDeliveryFailure::ConnectionLost, "closed by the server"));
}

TDeliveryOutcome Exchange(TSession& session, std::string_view data) {
  const TGnuTls& gnutls = session.GnuTls;
  const int result = ToTheEnd(gnutls, [&] { return gnutls.Handshake(session.Handle); });
  if (result < 0) return FailureOf(session, result);
  if (TDeliveryOutcome verdict = AwaitTls12Verdict(session); !verdict.Delivered()) {
    return verdict;
  }
  for (std::string_view record : TlsRecords(data)) {
    while (!record.empty()) {
      const ssize_t sent = ToTheEnd(gnutls, [&] {
        return static_cast<int>(gnutls.RecordSend(session.Handle, record.data(), record.size()));
      });
      if (sent < 0) return FailureOf(session, static_cast<int>(sent));
      record.remove_prefix(static_cast<size_t>(sent));
    }
  }
  return CloseAndConfirm(session);
}

// One delivery: the credentials and the trust anchors, made before anything is connected.
class TGnuTlsSession final : public TTlsSession {
 public:
  TGnuTlsSession(const TGnuTls& gnutls, const TTlsPolicy& policy)
      : gnutls_(gnutls),
        policy_(policy),
        credentials_(gnutls),
        anchors_(nullptr, TTrustListDeleter{&gnutls}) {}

  // The client certificate read and the anchors loaded; else the failure.
  TDeliveryOutcome Prepare() {
    if (credentials_.Get() == nullptr) {
      return Failed(TDeliveryFailure::TlsUnavailable, "GnuTLS could not make credentials");
    }
    if (!policy_.ClientCertStore.empty()) {
      return Failed(TDeliveryFailure::Settings,
                    "TlsClientCertStore is for the Windows build only (its machine store); "
                    "use TlsClientCert");
    }
    if (!policy_.ClientCertFile.empty()) {
      std::string error =
          LoadClientCertificate(gnutls_, credentials_.Get(), policy_.ClientCertFile);
      if (!error.empty()) return Failed(TDeliveryFailure::Settings, std::move(error));
    }
    if (!policy_.Insecure && !policy_.Pinned()) {
      std::string error;
      anchors_ = LoadTrustAnchors(gnutls_, policy_, error);
      if (anchors_ == nullptr) return Failed(TDeliveryFailure::Settings, error);
    }
    gnutls_.CertificateSetVerifyFunction(credentials_.Get(), VerifyServer);
    return TDeliveryOutcome{};
  }

  TDeliveryOutcome Deliver(TStreamConnection& stream, std::string_view data) override {
    TDeliveryOutcome outcome = Run(stream, data);
    outcome.Insecure = policy_.Insecure;
    return outcome;
  }

 private:
  TDeliveryOutcome Run(TStreamConnection& stream, std::string_view data) {
    const TSessionHandle handle(gnutls_);
    if (handle.Get() == nullptr) {
      return Failed(TDeliveryFailure::TlsUnavailable, "GnuTLS could not start a session");
    }
    TSession session{gnutls_,      stream, policy_, anchors_.get(),
                     handle.Get(), {},     false,   std::nullopt};
    if (!SetUp(session, credentials_.Get())) {
      return Failed(TDeliveryFailure::TlsUnavailable, "GnuTLS could not set up a session");
    }
    return Exchange(session, data);
  }

  const TGnuTls& gnutls_;
  const TTlsPolicy& policy_;
  TCredentials credentials_;
  TTrustList anchors_;
};

class TGnuTlsClient final : public TTlsClient {
 public:
  std::unique_ptr<TTlsSession> Open(const TTlsPolicy& policy, TDeliveryOutcome& failure) override {
    std::string error;
    const TGnuTls* gnutls = LoadGnuTls(error);
    if (gnutls == nullptr) {
      failure = Failed(TDeliveryFailure::TlsUnavailable, error);
    } else {
      auto session = std::make_unique<TGnuTlsSession>(*gnutls, policy);
      failure = session->Prepare();
      if (failure.Delivered()) return session;
    }
    failure.Insecure = policy.Insecure;
    return nullptr;
  }
};

}  // namespace

std::unique_ptr<TTlsClient> MakeTlsClient() { return std::make_unique<TGnuTlsClient>(); }
