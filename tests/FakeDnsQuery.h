#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "addressing/DNS.h"

// Answers from a table of (name, type) -> records; a missing entry is a failed query.
class TFakeDnsQuery final : public TDnsQuery {
 public:
  bool Bound = true;  // false: as if the resolver could not be bound
  std::map<std::pair<std::string, uint16_t>, std::vector<TDnsRecord>> Zone;
  std::vector<std::pair<std::string, uint16_t>> Asked;

  // Makes `address` the one record of its family for `name`.
  void Answer(const std::string& name, const THostAddress& address) {
    const bool v4 = address.Family == THostAddress::kIPv4;
    Zone[{name, v4 ? kDnsTypeA : kDnsTypeAaaa}] = {
        {v4 ? kDnsTypeA : kDnsTypeAaaa, address.Address}};
  }

  bool Available() const override { return Bound; }
  std::optional<std::vector<TDnsRecord>> Query(std::string_view name, uint16_t type) override {
    Asked.emplace_back(std::string(name), type);
    const auto found = Zone.find({std::string(name), type});
    if (found == Zone.end()) return std::nullopt;
    return found->second;
  }
};
