#pragma once

#include <string>
#include <string_view>
#include <vector>

// One server of a list: the server text as SyslogServerIp takes it (an IPv6 literal with its
// brackets when it had them) and its port text, empty when the entry gives none.
struct TServerEntry {
  std::string Server;
  std::string Port;

  bool operator==(const TServerEntry&) const = default;
};

// At most this many failover servers follow the primary one.
inline constexpr size_t kMaxFailoverServers = 4;

struct TServerList {
  std::vector<TServerEntry> Servers;  // in the order written
  std::string Error;                  // non-empty: the list is malformed (it names the entry)
};

// The FailoverServers text: entries separated by commas, each trimmed: "SERVER" (a host name or
// an address literal), "SERVER:PORT", "[IPV6]:PORT" or a bare IPv6 literal, which has no port.
// An entry with one colon is SERVER:PORT; with more, it must be an IPv6 literal (every textual
// IPv6 address has at least two). A port is decimal 1..65535. An empty or blank text is no
// servers; an empty entry, a port that is none, a colon in a name or more than
// kMaxFailoverServers entries are an Error.
TServerList ParseServerList(std::string_view text);
