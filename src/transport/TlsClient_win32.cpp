#include "transport/TlsClient.h"

namespace {

// The Windows TLS client: Schannel through SSPI (AcquireCredentialsHandleW in Open, then
// InitializeSecurityContextW over the stream's Send and Receive), the server's chain judged
// through crypt32 against TlsCaFile or the machine's store, then JudgeServerCertificate. Not
// built yet: until it is, every TLS delivery fails with this named failure before anything is
// connected, and nothing is sent in the clear instead.
class TSchannelTlsClient final : public TTlsClient {
 public:
  std::unique_ptr<TTlsSession> Open(const TTlsPolicy& policy, TDeliveryOutcome& failure) override {
    failure = TDeliveryOutcome{};
    failure.Failure = TDeliveryFailure::TlsUnavailable;
    failure.Detail = "not available on this build yet";
    failure.Insecure = policy.Insecure;
    return nullptr;
  }
};

}  // namespace

std::unique_ptr<TTlsClient> MakeTlsClient() { return std::make_unique<TSchannelTlsClient>(); }
