#pragma once

#include <string_view>
#include <vector>

#include "core/Settings.h"
#include "system/Platform.h"
#include "transport/DeliveryOutcome.h"

// Offers `datagram` (its bytes exactly, already in the system's code page) to the server of
// `settings` and then, while none has taken it, to each of its FailoverServers in order, the
// way the transport keys ask: one UDP datagram (SendSyslogDatagram) when they are absent or say
// udp, else over TCP or TLS within the platform's delivery limit (SendOverStream). Each server
// gets its own host name lookup limit and delivery limit; no server is tried once the
// platform's AllServers limit has passed since the first was (NoTimeLeft). TLS: port 6514 when
// the port text is empty or no number, and a server given by name must carry that name unless
// TlsServerName says another. A server is given up on at any failure; over UDP that is only
// when the datagram could not be sent at all.
// Returns every server offered the report, in order: the last one took it, or none did. Delivery
// keys in error (the transport's or a malformed FailoverServers) send nothing and look nothing
// up: one attempt, the first server's, with the Settings failure naming the key.
std::vector<TServerAttempt> DeliverReport(const TSettings& settings, std::string_view datagram,
                                          const TPlatform& platform);
