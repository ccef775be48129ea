#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "core/Deadline.h"
#include "core/HostAddress.h"

// Record types of RFC 1035 section 3.2.2 and RFC 3596.
constexpr uint16_t kDnsTypeA = 1;
constexpr uint16_t kDnsTypeCname = 5;
constexpr uint16_t kDnsTypeAaaa = 28;

// One record of a query's answer, in the order the resolver returned it.
struct TDnsRecord {
  uint16_t Type = 0;
  std::array<uint8_t, 16> Data{};  // A: the first four bytes; AAAA: all sixteen; others: zero
};

// One lookup's queries on their thread, and the answers they found so far: a server that never
// answers the AAAA query (some drop them) leaves the A answer standing.
struct THostLookup {
  struct TAnswers {
    std::mutex Mutex;
    std::vector<THostAddress> Found;
  };
  std::shared_ptr<TAnswers> Answers;
  TDetachedCall<bool> Call;

  bool Running() const { return Call.Running(); }
};

// The platform's resolver: one query for one name and one record type.
class TDnsQuery {
 public:
  virtual ~TDnsQuery() = default;

  // False when the resolver could not be bound at start-up; no query is then made.
  virtual bool Available() const = 0;

  // The answer records for `name` (passed on exactly as given), or nullopt when the query
  // fails (no such name, no server, a name the resolver cannot take).
  virtual std::optional<std::vector<TDnsRecord>> Query(std::string_view name, uint16_t type) = 0;

  // The lookups that are still running, one per name (ResolveHostName): kept with the resolver,
  // which outlives them.
  TCallsInFlight<THostLookup> Lookups;
};

// The machine's resolver, made once by the platform at start-up (Windows: DNSAPI.DLL loaded
// and bound now, released when the object goes; Linux: getaddrinfo).
std::unique_ptr<TDnsQuery> MakeDnsQuery();

// Asks for the A records, then for the AAAA records of `query_name`, and appends at most one
// IPv4 answer and then at most one IPv6 answer: the first record of each type, other records
// (CNAME links of an alias chain) passed over.
void QueryHostAddresses(TDnsQuery& dns, std::string_view query_name,
                        std::vector<THostAddress>& answers);

// The first answer: the IPv4 answer when there is one, else the IPv6 answer. The queries of
// QueryHostAddresses run on a thread of their own until `deadline`; what they found by then
// counts (an A answer stands when the AAAA query is still out), and without an answer by then
// there is none. Queries still out run on, abandoned: `dns` must outlive them (see
// core/Deadline.h) and take queries from several threads at once. While they run, a lookup of
// the same name waits for them instead of asking again.
std::optional<THostAddress> ResolveHostName(TDnsQuery& dns, std::string_view query_name,
                                            std::chrono::steady_clock::time_point deadline);
