#pragma once

#include <string>
#include <string_view>

#include "core/Settings.h"

// Sends `datagram` (its bytes exactly) as one UDP datagram to the server and port of
// `server_settings`. Returns an error text, empty on success.
std::string SendSyslogDatagram(TSettings server_settings, std::string_view datagram);

// Starts the platform's socket library (once, before the first send).
void StartSockets();
