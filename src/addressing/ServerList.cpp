#include "addressing/ServerList.h"

#include <algorithm>

#include "addressing/AddressLiterals.h"
#include "core/AsciiText.h"
#include "core/IntegerText.h"

namespace {

bool IsPortText(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const int32_t port = ParseIntegerText(text, 0);
  return port >= 1 && port <= 65535;
}

// The entry as server and port; false when it is none of the forms.
bool ReadEntry(std::string_view entry, TServerEntry& server) {
  if (entry.empty()) return false;
  if (entry.front() == '[') {
    const size_t close = entry.find(']');
    if (close == std::string_view::npos || !IsIPv6Literal(entry.substr(0, close + 1))) {
      return false;
    }
    server.Server = entry.substr(0, close + 1);
    const std::string_view rest = entry.substr(close + 1);
    if (rest.empty()) return true;
    server.Port = rest.substr(1);
    return rest.front() == ':' && IsPortText(server.Port);
  }
  const size_t colons = std::count(entry.begin(), entry.end(), ':');
  if (colons == 0 || (colons > 1 && IsIPv6Literal(entry))) {
    server.Server = entry;
    return true;
  }
  if (colons > 1) return false;
  const size_t colon = entry.find(':');
  server.Server = Trim(entry.substr(0, colon));
  server.Port = Trim(entry.substr(colon + 1));
  return !server.Server.empty() && IsPortText(server.Port);
}

}  // namespace

TServerList ParseServerList(std::string_view text) {
  TServerList list;
  if (Trim(text).empty()) return list;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string_view entry = Trim(text.substr(start, comma - start));
    TServerEntry server;
    if (!ReadEntry(entry, server)) {
      list.Servers.clear();
      list.Error = "FailoverServers: \"" + std::string(entry) +
                   "\" is not SERVER, SERVER:PORT or [IPv6]:PORT";
      return list;
    }
    list.Servers.push_back(std::move(server));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (list.Servers.size() > kMaxFailoverServers) {
    list.Servers.clear();
    list.Error = "FailoverServers: more than " + std::to_string(kMaxFailoverServers) + " servers";
  }
  return list;
}
