#pragma once

#include <set>
#include <string>
#include <vector>

#include "transport/UdpSockets.h"

// Records every call; fails where told to.
class TFakeUdpSockets final : public TUdpSockets {
 public:
  bool FailCreate = false;
  int64_t SendResult = -2;  // -2: send everything
  int Error = 0;
  std::vector<bool> Created;  // the family of each socket, true for IPv6
  std::vector<std::string> Sent;
  std::vector<TSendTarget> SentTo;
  std::vector<THandle> Closed;
  std::vector<std::string>* Events = nullptr;  // "send BYTES", when set
  std::set<uint16_t> RefusedPorts;             // a send to one of them fails with Error

  std::optional<THandle> Create(bool ipv6) override {
    Created.push_back(ipv6);
    if (FailCreate) return std::nullopt;
    return 100 + Created.size();
  }
  int64_t SendTo(THandle, std::string_view data, const TSendTarget& to) override {
    Sent.emplace_back(data);
    SentTo.push_back(to);
    if (Events != nullptr) Events->push_back("send " + std::string(data));
    if (RefusedPorts.contains(to.Port)) return -1;
    return SendResult == -2 ? static_cast<int64_t>(data.size()) : SendResult;
  }
  void Close(THandle socket) override { Closed.push_back(socket); }
  int LastError() const override { return Error; }
  int AddressNotAvailable() const override { return 4242; }
};
