#pragma once

#include <algorithm>
#include <cstring>

#include "LoopbackReceiver.h"

// Reads a socket address back through the platform's published structures; included by the
// platform's receiver file after its socket headers. In6/In4: sockaddr_in6 / sockaddr_in.
template <typename In4, typename In6>
std::optional<TDecodedSocketAddress> DecodeWith(const TSocketAddress& raw, int af_inet,
                                                int af_inet6, uint16_t (*to_host)(uint16_t)) {
  TDecodedSocketAddress decoded;
  const auto padding_zero = [&raw](size_t from) {
    return std::all_of(raw.Bytes.begin() + from, raw.Bytes.end(), [](uint8_t b) { return !b; });
  };
  In6 v6;
  std::memcpy(&v6, raw.Bytes.data(), sizeof v6);
  if (v6.sin6_family == af_inet6 && raw.Length == static_cast<int>(sizeof v6)) {
    decoded.IPv6 = true;
    decoded.Port = to_host(v6.sin6_port);
    std::memcpy(decoded.Address.data(), &v6.sin6_addr, 16);
    decoded.FlowInfo = v6.sin6_flowinfo;
    decoded.ScopeId = v6.sin6_scope_id;
    return decoded;
  }
  In4 v4;
  std::memcpy(&v4, raw.Bytes.data(), sizeof v4);
  if (v4.sin_family != af_inet || raw.Length != static_cast<int>(sizeof v4)) return std::nullopt;
  decoded.Port = to_host(v4.sin_port);
  std::memcpy(decoded.Address.data(), &v4.sin_addr, 4);
  decoded.ZeroPadding = padding_zero(offsetof(In4, sin_zero));
  return decoded;
}
