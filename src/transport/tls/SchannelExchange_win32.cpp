#include "transport/tls/SchannelExchange_win32.h"

#include <array>

#include "transport/tls/CryptHandles_win32.h"
#include "transport/tls/SchannelStatus.h"

namespace {

// A stream of records, Schannel's buffers for its messages, and the server's certificate left
// to us; our own client certificate only (ISC_REQ_USE_SUPPLIED_CREDS); an alert for the server
// when the handshake fails on our side (ISC_REQ_EXTENDED_ERROR).
constexpr ULONG kContextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                  ISC_REQ_CONFIDENTIALITY | ISC_REQ_EXTENDED_ERROR |
                                  ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                  ISC_REQ_MANUAL_CRED_VALIDATION | ISC_REQ_USE_SUPPLIED_CREDS;

// One TLS record at most (RFC 8446 section 5.2: 2^14 bytes and 256 of expansion, 5 of header).
constexpr size_t kReadSize = 16384 + 256 + 5;

}  // namespace

TDeliveryOutcome DeliveryFailure(TDeliveryFailure failure, std::string detail) {
  TDeliveryOutcome outcome;
  outcome.Failure = failure;
  outcome.Detail = std::move(detail);
  return outcome;
}

bool TSchannelExchange::Send(std::string_view bytes) {
  const TStreamStatus status = Stream.Send(bytes);
  if (status.Ok()) return true;
  if (StreamFailure.Ok()) StreamFailure = status;
  return status.Failure == TDeliveryFailure::ConnectionLost;
}

bool TSchannelExchange::Read() {
  std::string buffer(kReadSize, '\0');
  size_t received = 0;
  const TStreamStatus status = Stream.Receive(buffer, received);
  if (!status.Ok()) {
    if (StreamFailure.Ok()) StreamFailure = status;
    return false;
  }
  ServerClosed = received == 0;
  Received.append(buffer.data(), received);
  return received > 0;
}

bool TSchannelExchange::CertificateAsked() {
  if (AskedWithoutCertificate) return true;
  if (!ClientCertificateGiven || Context.Get() == nullptr) return ClientCertificateGiven;
  PCCERT_CONTEXT ours = nullptr;
  if (SchannelApi().Sspi->QueryContextAttributesW(Context.Get(), SECPKG_ATTR_LOCAL_CERT_CONTEXT,
                                                  &ours) != SEC_E_OK) {
    return true;
  }
  const TCertContext sent(ours);
  return sent != nullptr;
}

TDeliveryOutcome TSchannelExchange::StatusOutcome(SECURITY_STATUS status) {
  return SchannelFailure(static_cast<uint32_t>(status), CertificateAsked());
}

TDeliveryOutcome TSchannelExchange::StreamOutcome() {
  TDeliveryOutcome outcome =
      StreamFailure.Ok() ? DeliveryFailure(TDeliveryFailure::ConnectionLost, "closed by the server")
                         : DeliveryFailure(StreamFailure.Failure);
  outcome.ErrorNumber = StreamFailure.ErrorNumber;
  if (outcome.Failure == TDeliveryFailure::ConnectionLost && CertificateAsked()) {
    return DeliveryFailure(TDeliveryFailure::ClientCertRefused, "the server ended the connection");
  }
  return outcome;
}

SECURITY_STATUS TSchannelExchange::Initialize(SecBufferDesc* input, std::string& output) {
  std::array<SecBuffer, 2> buffers = {
      {{0, SECBUFFER_TOKEN, nullptr}, {0, SECBUFFER_ALERT, nullptr}}};
  SecBufferDesc out{SECBUFFER_VERSION, static_cast<ULONG>(buffers.size()), buffers.data()};
  CtxtHandle* context = Context.Get();
  const bool first = context == nullptr;
  ULONG attributes = 0;
  const SECURITY_STATUS status = SchannelApi().Sspi->InitializeSecurityContextW(
      Credentials, context, first && !Target.empty() ? Target.data() : nullptr, kContextRequest, 0,
      0, input, 0, first ? Context.ToMake() : nullptr, &out, &attributes, nullptr);
  if (first && !FAILED(status)) Context.Made();
  output.clear();
  if (buffers[0].pvBuffer != nullptr) {
    output.assign(static_cast<const char*>(buffers[0].pvBuffer), buffers[0].cbBuffer);
  }
  for (const SecBuffer& buffer : buffers) {
    if (buffer.pvBuffer != nullptr) SchannelApi().Sspi->FreeContextBuffer(buffer.pvBuffer);
  }
  return status;
}

SECURITY_STATUS TSchannelExchange::InitializeWithReceived(std::string& output) {
  std::array<SecBuffer, 2> buffers = {
      {{static_cast<ULONG>(Received.size()), SECBUFFER_TOKEN, Received.data()},
       {0, SECBUFFER_EMPTY, nullptr}}};
  SecBufferDesc input{SECBUFFER_VERSION, static_cast<ULONG>(buffers.size()), buffers.data()};
  const SECURITY_STATUS status = Initialize(&input, output);
  if (status == SEC_E_INCOMPLETE_MESSAGE || status == SEC_I_INCOMPLETE_CREDENTIALS) return status;
  const bool extra = buffers[1].BufferType == SECBUFFER_EXTRA && buffers[1].cbBuffer > 0 &&
                     buffers[1].cbBuffer <= Received.size();
  Received.erase(0, extra ? Received.size() - buffers[1].cbBuffer : Received.size());
  return status;
}

bool TSchannelExchange::SendControl(void* token, ULONG size) {
  SecBuffer buffer{size, SECBUFFER_TOKEN, token};
  SecBufferDesc desc{SECBUFFER_VERSION, 1, &buffer};
  if (Context.Get() == nullptr ||
      SchannelApi().Sspi->ApplyControlToken(Context.Get(), &desc) != SEC_E_OK) {
    return false;
  }
  std::string output;
  const SECURITY_STATUS status = Initialize(nullptr, output);
  return !FAILED(status) && !output.empty() && Send(output);
}
