#include "addressing/DNS.h"

#include <algorithm>

namespace {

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

}  // namespace

void QueryHostAddresses(TDnsQuery& dns, std::string_view query_name,
                        std::vector<THostAddress>& answers) {
  if (!dns.Available()) return;
  // Both queries are always made, A first.
  for (const uint16_t type : {kDnsTypeA, kDnsTypeAaaa}) {
    const std::optional<std::vector<TDnsRecord>> records = dns.Query(query_name, type);
    if (!records) continue;
    if (std::optional<THostAddress> answer = FirstAnswer(*records, type)) {
      answers.push_back(*answer);
    }
  }
}

std::optional<THostAddress> ResolveHostName(TDnsQuery& dns, std::string_view query_name) {
  std::vector<THostAddress> answers;
  QueryHostAddresses(dns, query_name, answers);
  if (answers.empty()) return std::nullopt;
  return answers.front();
}
