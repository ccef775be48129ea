#pragma once

#include <memory>

#include "addressing/DNS.h"

// The resolver of the DNS client library `library_name` (the program uses "DNSAPI.DLL"): loaded
// with LoadLibraryW now, its DnsQuery_W and DnsRecordListFree bound by name, released when the
// object goes. Not Available when the library or DnsQuery_W is missing.
std::unique_ptr<TDnsQuery> MakeDnsApiQuery(const wchar_t* library_name);
