#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "addressing/AddressLiterals.h"
#include "core/Settings.h"

class TUdpSocketApi;

// Sends `datagram` (its bytes exactly) as one UDP datagram to the server and port of
// `server_settings`. Returns an error text, empty on success: "Could not create UDP socket [n]"
// or "SendTo error [n]" with the platform's error number. A host name without an answer is an
// error; nothing is then sent.
std::string SendSyslogDatagram(TSettings server_settings, std::string_view datagram);

// The same with the lookup and the sockets given (the program passes ResolveHostName and the
// system's sockets).
std::string SendSyslogDatagram(const TSettings& server_settings, std::string_view datagram,
                               const THostResolver& resolve, TUdpSocketApi& sockets);

// Starts the platform's socket library (once, before the first send).
void StartSockets();

// Where one datagram goes.
struct TSendTarget {
  bool IPv6 = false;
  uint16_t Port = 0;                  // host order
  std::array<uint8_t, 16> Address{};  // network order; IPv4 fills the first four

  bool operator==(const TSendTarget&) const = default;
};

// The port text read as integer text (514 when it is none), its low 16 bits.
uint16_t SyslogPort(std::string_view port_text);

// The target for `server_settings`: a literal is converted; a host name is looked up once with
// `resolve`, and without an answer the address stays unspecified (0.0.0.0).
TSendTarget BuildSendTarget(const TSettings& server_settings, const THostResolver& resolve);
