#include "transport/TlsClient.h"

namespace {

// The Windows TLS client: Schannel through SSPI (InitializeSecurityContextW over the stream's
// Send and Receive), the server's chain judged through crypt32 against TlsCaFile or the
// machine's store, then JudgeServerCertificate. Not built yet: until it is, every TLS delivery
// fails with this named failure, and nothing is sent in the clear instead.
class TSchannelTlsClient final : public TTlsClient {
 public:
  TDeliveryOutcome Deliver(TStreamConnection&, const TTlsPolicy& policy,
                           std::string_view) override {
    TDeliveryOutcome outcome;
    outcome.Failure = TDeliveryFailure::TlsUnavailable;
    outcome.Detail = "not available on this build yet";
    outcome.Insecure = policy.Insecure;
    return outcome;
  }
};

}  // namespace

std::unique_ptr<TTlsClient> MakeTlsClient() { return std::make_unique<TSchannelTlsClient>(); }
