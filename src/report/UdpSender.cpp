#include "report/UdpSender.h"

#include <algorithm>

#include "addressing/AddressLiterals.h"
#include "core/IntegerText.h"

namespace {

constexpr int32_t kDefaultSyslogPort = 514;

// Closes the socket on every way out of a send.
class TSocketCloser {
 public:
  TSocketCloser(TUdpSockets& sockets, TUdpSockets::THandle socket)
      : sockets_(sockets), socket_(socket) {}
  ~TSocketCloser() { sockets_.Close(socket_); }
  TSocketCloser(const TSocketCloser&) = delete;
  TSocketCloser& operator=(const TSocketCloser&) = delete;

 private:
  TUdpSockets& sockets_;
  TUdpSockets::THandle socket_;
};

// 0.0.0.0 and :: name no host; Linux and Wine would deliver to the local machine instead.
bool IsUnspecified(const TSendTarget& target) {
  const auto end = target.Address.begin() + (target.IPv6 ? 16 : 4);
  return std::all_of(target.Address.begin(), end, [](uint8_t b) { return b == 0; });
}

std::string ErrorText(const char* prefix, int number) {
  return std::string(prefix) + " [" + std::to_string(number) + "]";
}

}  // namespace

uint16_t SyslogPort(std::string_view port_text) {
  return static_cast<uint16_t>(ParseIntegerText(port_text, kDefaultSyslogPort));
}

TSendTarget BuildSendTarget(const TSettings& server_settings, TDnsQuery& dns,
                            std::chrono::milliseconds lookup_limit) {
  const std::string& server = server_settings.SyslogServerIp;
  TSendTarget target;
  target.Port = SyslogPort(server_settings.SyslogServerPort);
  std::optional<THostAddress> answer;
  target.IPv6 = IsIPv6Target(server, answer, dns, lookup_limit);
  if (answer) {
    const size_t length = target.IPv6 ? 16 : 4;
    std::copy_n(answer->Address.begin(), length, target.Address.begin());
  } else if (target.IPv6) {
    target.Address = IPv6LiteralToBytes(server);
  } else {
    const std::array<uint8_t, 4> v4 = IPv4LiteralToAddress(server);
    std::copy(v4.begin(), v4.end(), target.Address.begin());
  }
  return target;
}

std::string SendSyslogDatagram(const TSettings& server_settings, std::string_view datagram,
                               TDnsQuery& dns, TUdpSockets& sockets,
                               std::chrono::milliseconds lookup_limit) {
  const TSendTarget target = BuildSendTarget(server_settings, dns, lookup_limit);
  const std::optional<TUdpSockets::THandle> socket = sockets.Create(target.IPv6);
  if (!socket) return ErrorText("Could not create UDP socket", sockets.LastError());
  const TSocketCloser closer(sockets, *socket);
  if (IsUnspecified(target)) return ErrorText("SendTo error", sockets.AddressNotAvailable());
  const int64_t sent = sockets.SendTo(*socket, datagram, target);
  if (sent != static_cast<int64_t>(datagram.size())) {
    return ErrorText("SendTo error", sockets.LastError());
  }
  return std::string();
}
