#include "addressing/DNS_win32.h"

#include <gtest/gtest.h>

#include "Gate.h"

namespace {

TEST(DnsApiQuery, MissingLibraryOrEntryPointGivesNoAnswer) {
  struct Case {
    const wchar_t* library;
    const char* what;
  };
  const Case cases[] = {
      {L"VC-NO-SUCH-LIBRARY.DLL", "library missing"},
      {L"KERNEL32.DLL", "library without DnsQuery_W"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<TDnsQuery> dns = MakeDnsApiQuery(c.library);
    EXPECT_FALSE(dns->Available());
    EXPECT_EQ(dns->Query("localhost", kDnsTypeA), std::nullopt);
    EXPECT_EQ(ResolveHostName(*dns, "localhost", DeadlineIn(kHostLookupLimit)), std::nullopt);
  }
}

TEST(DnsApiQuery, SystemLibraryBindsItsEntryPoints) { EXPECT_TRUE(MakeDnsQuery()->Available()); }

}  // namespace
