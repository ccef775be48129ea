#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <string>

#include "addressing/DNS.h"

namespace {

struct TAddrInfoDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using TAddrInfoList = std::unique_ptr<addrinfo, TAddrInfoDeleter>;

TDnsRecord RecordOf(const addrinfo& entry) {
  TDnsRecord record;
  if (entry.ai_family == AF_INET) {
    record.Type = kDnsTypeA;
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry.ai_addr);
    std::memcpy(record.Data.data(), &address->sin_addr, 4);
  } else {
    record.Type = kDnsTypeAaaa;
    const auto* address = reinterpret_cast<const sockaddr_in6*>(entry.ai_addr);
    std::memcpy(record.Data.data(), &address->sin6_addr, 16);
  }
  return record;
}

// Whether getaddrinfo would read `node` as an address instead of looking it up. Besides the
// literals that never get here, it reads the shorthand of inet_aton(3) ("127.1" is 127.0.0.1,
// "0x7f000001" too, "1.2.3" is 1.2.0.3), scoped IPv6 addresses and the like.
bool IsNumericHost(const std::string& node) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* raw = nullptr;
  if (getaddrinfo(node.c_str(), nullptr, &hints, &raw) != 0) return false;
  const TAddrInfoList list(raw);
  return true;
}

// The system resolver, so /etc/hosts and nsswitch.conf apply as for every other program. One
// getaddrinfo call per family; no AI_ADDRCONFIG, which would drop the IPv6 answers of a host
// whose only IPv6 address is loopback. Thread-safe, and after getaddrinfo returns it touches only
// its locals: a query abandoned at its deadline may return late.
class TGetAddrInfoQuery final : public TDnsQuery {
 public:
  bool Available() const override { return true; }

  std::optional<std::vector<TDnsRecord>> Query(std::string_view name, uint16_t type) override {
    const std::string node(name);
    if (node.find('\0') != std::string::npos) return std::nullopt;  // not the name asked for
    // A text that is neither a literal nor a host name ("127.1") names no host, as on Windows:
    // the resolver must not make an address of it.
    if (IsNumericHost(node)) return std::nullopt;
    addrinfo hints{};
    hints.ai_family = type == kDnsTypeA ? AF_INET : AF_INET6;
    hints.ai_socktype = SOCK_DGRAM;  // one entry per address, not one per socket type
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* raw = nullptr;
    if (getaddrinfo(node.c_str(), nullptr, &hints, &raw) != 0) return std::nullopt;
    const TAddrInfoList list(raw);
    std::vector<TDnsRecord> records;
    for (const addrinfo* entry = raw; entry != nullptr; entry = entry->ai_next) {
      if (entry->ai_family == hints.ai_family && entry->ai_addr != nullptr) {
        records.push_back(RecordOf(*entry));
      }
    }
    return records;
  }
};

}  // namespace

std::unique_ptr<TDnsQuery> MakeDnsQuery() { return std::make_unique<TGetAddrInfoQuery>(); }
