#include "addressing/DNS.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "core/Deadline.h"

namespace {

// Both queries are always made, A first.
constexpr uint16_t kQueryOrder[] = {kDnsTypeA, kDnsTypeAaaa};

// The first record of `type` gives the answer; the records before it (the CNAME links from an
// alias to its canonical name) and every record after it are passed over.
std::optional<THostAddress> FirstAnswer(const std::vector<TDnsRecord>& records, uint16_t type) {
  const auto found = std::find_if(records.begin(), records.end(),
                                  [type](const TDnsRecord& r) { return r.Type == type; });
  if (found == records.end()) return std::nullopt;
  THostAddress answer;
  answer.Family = type == kDnsTypeA ? THostAddress::kIPv4 : THostAddress::kIPv6;
  const size_t length = type == kDnsTypeA ? 4 : 16;
  std::copy_n(found->Data.begin(), length, answer.Address.begin());
  return answer;
}

// The answer of one query, of the family of `type`.
std::optional<THostAddress> QueryFamily(TDnsQuery& dns, std::string_view name, uint16_t type) {
  const std::optional<std::vector<TDnsRecord>> records = dns.Query(name, type);
  if (!records) return std::nullopt;
  return FirstAnswer(*records, type);
}

}  // namespace

void QueryHostAddresses(TDnsQuery& dns, std::string_view query_name,
                        std::vector<THostAddress>& answers) {
  if (!dns.Available()) return;
  for (const uint16_t type : kQueryOrder) {
    if (std::optional<THostAddress> answer = QueryFamily(dns, query_name, type)) {
      answers.push_back(*answer);
    }
  }
}

std::optional<THostAddress> ResolveHostName(TDnsQuery& dns, std::string_view query_name,
                                            std::chrono::steady_clock::time_point deadline) {
  if (!dns.Available()) return std::nullopt;
  const std::string name(query_name);
  THostLookup lookup = dns.Lookups.Join(name, [&dns, &name] {
    auto answers = std::make_shared<THostLookup::TAnswers>();
    // The queries may outlive this call: they ask for their own copy of the name.
    TDetachedCall<bool> call([&dns, answers, name] {
      for (const uint16_t type : kQueryOrder) {
        const std::optional<THostAddress> answer = QueryFamily(dns, name, type);
        const std::lock_guard<std::mutex> lock(answers->Mutex);
        if (answer) answers->Found.push_back(*answer);
      }
      return true;
    });
    return THostLookup{answers, std::move(call)};
  });
  lookup.Call.ResultBy(deadline);
  const std::lock_guard<std::mutex> lock(lookup.Answers->Mutex);
  if (lookup.Answers->Found.empty()) return std::nullopt;
  return lookup.Answers->Found.front();
}
