#include "addressing/DNS_win32.h"

#include <windows.h>
// windns.h needs the types of windows.h.
#include <windns.h>

#include <cstring>
#include <string>

#include "system/WideText.h"

namespace {

using TDnsQueryW = DNS_STATUS(WINAPI*)(PCWSTR, WORD, DWORD, PVOID, PDNS_RECORD*, PVOID*);
using TDnsRecordListFree = VOID(WINAPI*)(PDNS_RECORD, DNS_FREE_TYPE);

template <typename TFunction>
TFunction Bind(HMODULE library, const char* name) {
  // FARPROC goes through the generic function pointer type to the real signature.
  return reinterpret_cast<TFunction>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

std::optional<std::wstring> WideName(std::string_view utf8) {
  if (utf8.find('\0') != std::string_view::npos) return std::nullopt;
  return Utf8ToWide(utf8);
}

TDnsRecord RecordOf(const DNS_RECORD& raw) {
  TDnsRecord record;
  record.Type = raw.wType;
  if (raw.wType == DNS_TYPE_A) std::memcpy(record.Data.data(), &raw.Data.A.IpAddress, 4);
  if (raw.wType == DNS_TYPE_AAAA) std::memcpy(record.Data.data(), &raw.Data.AAAA.Ip6Address, 16);
  return record;
}

class TDnsApiQuery final : public TDnsQuery {
 public:
  explicit TDnsApiQuery(const wchar_t* library_name) : library_(LoadLibraryW(library_name)) {
    if (library_ == nullptr) return;
    query_ = Bind<TDnsQueryW>(library_, "DnsQuery_W");
    free_ = Bind<TDnsRecordListFree>(library_, "DnsRecordListFree");
  }
  // Never runs while a lookup abandoned at its deadline is still inside DnsQuery_W: the platform
  // keeps this object then (KeepWhileAbandonedCallsRun), for FreeLibrary would unload the code
  // that the lookup returns to.
  ~TDnsApiQuery() override {
    if (library_ != nullptr) FreeLibrary(library_);
  }
  TDnsApiQuery(const TDnsApiQuery&) = delete;
  TDnsApiQuery& operator=(const TDnsApiQuery&) = delete;

  bool Available() const override { return library_ != nullptr && query_ != nullptr; }

  std::optional<std::vector<TDnsRecord>> Query(std::string_view name, uint16_t type) override {
    if (!Available()) return std::nullopt;
    const std::optional<std::wstring> wide = WideName(name);
    if (!wide) return std::nullopt;
    PDNS_RECORD list = nullptr;
    if (query_(wide->c_str(), type, DNS_QUERY_BYPASS_CACHE, nullptr, &list, nullptr) != 0) {
      return std::nullopt;  // no record list to release
    }
    std::vector<TDnsRecord> records;
    for (const DNS_RECORD* raw = list; raw != nullptr; raw = raw->pNext) {
      records.push_back(RecordOf(*raw));
    }
    if (free_ != nullptr) free_(list, DnsFreeRecordList);
    return records;
  }

 private:
  HMODULE library_;
  TDnsQueryW query_ = nullptr;
  TDnsRecordListFree free_ = nullptr;
};

}  // namespace

std::unique_ptr<TDnsQuery> MakeDnsApiQuery(const wchar_t* library_name) {
  return std::make_unique<TDnsApiQuery>(library_name);
}

std::unique_ptr<TDnsQuery> MakeDnsQuery() { return MakeDnsApiQuery(L"DNSAPI.DLL"); }
