// Drives the program's own lookup and sender from the command line, for end-to-end scripts
// that run it inside a network namespace with its own DNS server:
//   net_probe resolve NAME              prints "v4 A.B.C.D", "v6 G:G:G:G:G:G:G:G" or "none"
//   net_probe send SERVER PORT TEXT     sends TEXT; prints "sent" or the error text
#include <cstdio>
#include <string>

#include "addressing/DNS.h"
#include "addressing/ServerTarget.h"
#include "core/Deadline.h"
#include "core/WaitLimits.h"
#include "transport/UdpSender.h"
#include "transport/UdpSockets.h"

namespace {

std::string Describe(const std::optional<THostAddress>& answer) {
  if (!answer) return "none";
  const auto& b = answer->Address;
  char text[64];
  if (answer->Family == THostAddress::kIPv4) {
    std::snprintf(text, sizeof text, "v4 %u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  } else {
    std::string groups = "v6";
    for (size_t i = 0; i < 16; i += 2) {
      std::snprintf(text, sizeof text, "%c%x", i == 0 ? ' ' : ':', b[i] << 8 | b[i + 1]);
      groups += text;
    }
    return groups;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  std::unique_ptr<TDnsQuery> dns = MakeDnsQuery();
  const std::unique_ptr<TSocketLibrary> library = StartSocketLibrary();
  const std::unique_ptr<TUdpSockets> sockets = MakeUdpSockets(*library);
  int status = 0;
  if (command == "resolve" && argc == 3) {
    const auto deadline = std::chrono::steady_clock::now() + kHostLookupLimit;
    std::printf("%s\n", Describe(ResolveHostName(*dns, argv[2], deadline)).c_str());
  } else if (command == "send" && argc == 5) {
    const TServerTarget server = ResolveServerTarget(
        argv[2], argv[3], kSyslogPort, *dns, std::chrono::steady_clock::now() + kHostLookupLimit);
    const std::string error = FailureText(SendSyslogDatagram(server, argv[4], *sockets));
    std::printf("%s\n", error.empty() ? "sent" : error.c_str());
  } else {
    std::fprintf(stderr, "usage: net_probe resolve NAME | send SERVER PORT TEXT\n");
    status = 2;
  }
  KeepWhileAbandonedCallsRun(dns);  // a lookup abandoned at its deadline may still be inside
  return status;
}
