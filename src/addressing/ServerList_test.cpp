#include "addressing/ServerList.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerList, EveryFormAndEveryError) {
  struct Case {
    const char* text;
    std::vector<TServerEntry> servers;
    bool error;
  };
  const Case cases[] = {
      {"", {}, false},
      {"   ", {}, false},
      {"logs2.example", {{"logs2.example", ""}}, false},
      {" logs2.example:6514 , 192.0.2.7:514",
       {{"logs2.example", "6514"}, {"192.0.2.7", "514"}},
       false},
      {"[2001:db8::7]:6514,[2001:db8::8]",
       {{"[2001:db8::7]", "6514"}, {"[2001:db8::8]", ""}},
       false},
      {"2001:db8::7", {{"2001:db8::7", ""}}, false},  // a bare literal has no port
      {"::1", {{"::1", ""}}, false},
      // One colon is always SERVER:PORT, however hexadecimal the name looks.
      {"cafe:514", {{"cafe", "514"}}, false},
      {"a,b,c,d", {{"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}}, false},
      {"a,b,c,d,e", {}, true},
      {"logs2.example,", {}, true},
      {",logs2.example", {}, true},
      {"logs2.example:", {}, true},
      {"logs2.example:0", {}, true},
      {"logs2.example:65536", {}, true},
      {"logs2.example:65535", {{"logs2.example", "65535"}}, false},
      {"logs2.example:0x10", {}, true},
      {":514", {}, true},
      {"logs:1:2", {}, true},
      // Two colons and hexadecimal groups: an IPv6 literal by the literal rules, as the server
      // text would be.
      {"a:b:c", {{"a:b:c", ""}}, false},
      {"[2001:db8::7]6514", {}, true},
      {"[2001:db8::7", {}, true},
      {"[logs2.example]:6514", {}, true},
      {"2001:db8::7:6514:1:2:3:4:5", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TServerList list = ParseServerList(c.text);
    EXPECT_EQ(list.Servers, c.servers);
    EXPECT_EQ(!list.Error.empty(), c.error) << list.Error;
  }
}

}  // namespace
