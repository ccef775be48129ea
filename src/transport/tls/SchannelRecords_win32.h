#pragma once

#include <string_view>

#include "transport/tls/SchannelExchange_win32.h"

// After the handshake, before the report: a server that ends the connection now has refused
// us without reading anything (rsyslog checks the client's certificate once its handshake is
// done). Over TLS 1.2 its end comes after its last handshake message, which is ours too, so
// it gets a moment (50 ms) to come: the report then never goes to a server that is gone, where
// nothing else would tell its end after the report from its end before it. Records that the
// server sends meanwhile (TLS 1.3 session tickets) are taken.
TDeliveryOutcome ServerStillThere(TSchannelExchange& exchange);

// `data` as application data, each part of TlsRecords(data) in records of its own.
TDeliveryOutcome SendRecords(TSchannelExchange& exchange, std::string_view data);

// close_notify, then the server's answer: it answers ours once it has read everything before
// it (RFC 5425 section 4.4), or ends the connection. A TLS 1.3 server that refuses our
// certificate sends its alert only after the handshake, and it comes here. Where Schannel
// cannot make close_notify (Wine), the end of our sending side stands for it.
TDeliveryOutcome CloseAndConfirm(TSchannelExchange& exchange);
