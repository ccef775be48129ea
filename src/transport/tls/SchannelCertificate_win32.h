#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transport/tls/CryptHandles_win32.h"
#include "transport/tls/ServerCertificate.h"

// The trust anchors of TlsCaFile (PEM) in a store of this process's memory. Null with `error`
// set ("TlsCaFile PATH: why") when the file cannot be read or holds no certificate.
TCertStore LoadTrustAnchors(const std::string& ca_file, std::string& error);

// The SHA-256 fingerprint of `certificate`'s DER bytes; false when it cannot be made.
bool ReadSha256(PCCERT_CONTEXT certificate, TSha256Digest& digest);

// The usages (dotted object identifiers) of `certificate`'s extended key usage extension;
// nullopt when it has none, empty when it cannot be read (which allows nothing).
std::optional<std::vector<std::string>> ExtendedKeyUsages(PCCERT_CONTEXT certificate);

// Whether `usages` allow `oid`, themselves or as any usage (anyExtendedKeyUsage).
bool AllowsUsage(const std::vector<std::string>& usages, std::string_view oid);

// What the server's certificate (`leaf`, from Schannel, with the certificates that the server
// sent in its store) says for JudgeServerCertificate: its SHA-256 fingerprint, dates and names,
// and, when `ask_chain`, the chain's verdict: against `anchors` when given (TlsCaFile), else
// against the machine's trusted roots and Windows' SSL policy. Chain building fetches nothing
// from the network (the server sends its intermediates, RFC 8446 section 4.4.2), so it takes
// no time of the delivery's. nullopt with `error` set when it cannot be read.
std::optional<TServerCertificate> ReadServerCertificate(PCCERT_CONTEXT leaf, bool ask_chain,
                                                        HCERTSTORE anchors, std::string& error);
