#include "addressing/ServerTarget.h"

#include <algorithm>
#include <optional>

#include "addressing/AddressLiterals.h"
#include "core/IntegerText.h"

namespace {

bool IsUnspecified(const TSendTarget& target) {
  const auto end = target.Address.begin() + (target.IPv6 ? 16 : 4);
  return std::all_of(target.Address.begin(), end, [](uint8_t b) { return b == 0; });
}

}  // namespace

uint16_t PortFromText(std::string_view port_text, uint16_t default_port) {
  return static_cast<uint16_t>(ParseIntegerText(port_text, default_port));
}

TServerTarget ResolveServerTarget(std::string_view server, std::string_view port_text,
                                  uint16_t default_port, TDnsQuery& dns,
                                  std::chrono::steady_clock::time_point deadline) {
  TServerTarget result;
  TSendTarget& target = result.Target;
  target.Port = PortFromText(port_text, default_port);
  std::optional<THostAddress> answer;
  target.IPv6 = IsIPv6Target(server, answer, dns, deadline);
  if (answer) {
    std::copy_n(answer->Address.begin(), target.IPv6 ? 16 : 4, target.Address.begin());
  } else if (target.IPv6) {
    target.Address = IPv6LiteralToBytes(server);
  } else if (IsIPv4Literal(server)) {
    const std::array<uint8_t, 4> v4 = IPv4LiteralToAddress(server);
    std::copy(v4.begin(), v4.end(), target.Address.begin());
  } else {
    result.Failure = TTargetFailure::NoAnswer;
    return result;
  }
  if (IsUnspecified(target)) result.Failure = TTargetFailure::Unspecified;
  return result;
}
