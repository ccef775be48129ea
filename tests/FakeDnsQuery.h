#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Gate.h"
#include "addressing/DNS.h"

// Answers from a table of (name, type) -> records; a missing entry is a failed query. A query in
// Held waits at Gate until the test opens it (a name server that does not answer), then is
// answered as usual.
class TFakeDnsQuery final : public TDnsQuery {
 public:
  bool Bound = true;  // false: as if the resolver could not be bound
  std::map<std::pair<std::string, uint16_t>, std::vector<TDnsRecord>> Zone;
  std::set<std::pair<std::string, uint16_t>> Held;  // queries that wait at Gate
  TGate Gate;
  std::vector<std::pair<std::string, uint16_t>> Asked;  // read it once the queries have returned

  TFakeDnsQuery() = default;
  TFakeDnsQuery(const TFakeDnsQuery&) = delete;
  TFakeDnsQuery& operator=(const TFakeDnsQuery&) = delete;
  // A held query, abandoned, may still be inside or about to ask again: let it go and wait
  // until every abandoned call has ended.
  ~TFakeDnsQuery() override {
    Gate.Open();
    WaitForAbandonedCalls();
  }

  // Makes `address` the one record of its family for `name`.
  void Answer(const std::string& name, const THostAddress& address) {
    const bool v4 = address.Family == THostAddress::kIPv4;
    Zone[{name, v4 ? kDnsTypeA : kDnsTypeAaaa}] = {
        {v4 ? kDnsTypeA : kDnsTypeAaaa, address.Address}};
  }

  bool Available() const override { return Bound; }
  std::optional<std::vector<TDnsRecord>> Query(std::string_view name, uint16_t type) override {
    const std::pair<std::string, uint16_t> query(name, type);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      Asked.push_back(query);
    }
    if (Held.count(query) != 0) Gate.Pass();
    const auto found = Zone.find(query);
    if (found == Zone.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::mutex mutex_;
};
