#pragma once

#include "transport/DeliveryOutcome.h"

// The failure that a fatal alert from the server names (alert numbers of RFC 8446 section 6):
// protocol_version and insufficient_security say that no version or cipher suits it; the
// alerts about a certificate, when a server sends them, are about ours (the server refused
// it, or certificate_required: it wanted one). handshake_failure is what a TLS 1.2 server
// sends for both: about our certificate when it had asked for one, else about the versions
// and ciphers. HandshakeFailed for the rest.
TDeliveryFailure FailureForServerAlert(int alert, bool client_certificate_requested);
