#pragma once

#include <string>

#include "transport/tls/CryptHandles_win32.h"

// The certificate of the local machine's personal store (LocalMachine\My) that `selector_text`
// (TlsClientCertStore: CN=NAME, sha256:..., or computer for the computer's DNS host name)
// selects, as ChooseStoreCertificate chooses among them. Its key stays in the store, in
// whichever key storage holds it; nothing is read out or copied. Null with `error` set
// ("TlsClientCertStore CN=PC01: why") when there is none.
TCertContext FindMachineCertificate(const std::string& selector_text, std::string& error);
