/*
 * Tests the path from a server text to a datagram at three levels. FillSocketAddress is checked
 * byte by byte against local copies of the socket structures. SendSyslogDatagram then runs on fake
 * sockets, which can be made to fail and which record what was created, sent and closed. Last, the
 * fixture resolves server and port texts with a canned resolver and sends over real loopback
 * sockets to a receiver opened beforehand.
 */
#include "transport/UdpSender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "addressing/DNS.h"

#include "FakeUdpSockets.h"
#include "Gate.h"
#include "LoopbackReceiver.h"
#include "transport/SocketAddress.h"

namespace {

// A resolver that gives `answer` for every name.
class TAnswering final : public TDnsQuery {
 public:
  explicit TAnswering(std::optional<THostAddress> answer) : answer_(answer) {}

  bool Available() const override { return true; }
  // No answer is nullopt, while an answer of the other family is an empty list: with an IPv4
  // answer, a query for AAAA succeeds but finds nothing.
  std::optional<std::vector<TDnsRecord>> Query(std::string_view, uint16_t type) override {
    if (!answer_) return std::nullopt;
    const bool v4 = answer_->Family == THostAddress::kIPv4;
    if (type != (v4 ? kDnsTypeA : kDnsTypeAaaa)) return std::vector<TDnsRecord>{};
    return std::vector<TDnsRecord>{{type, answer_->Address}};
  }

 private:
  std::optional<THostAddress> answer_;
};

// Puts the leading bytes at the front and `last` at index 15, with zeros between: {0xfe, 0x80} and
// 1 give fe80::1. At most 16 leading bytes fit.
std::array<uint8_t, 16> Bytes(std::initializer_list<uint8_t> leading, uint8_t last = 0) {
  std::array<uint8_t, 16> bytes{};
  std::copy(leading.begin(), leading.end(), bytes.begin());
  if (last != 0) bytes[15] = last;
  return bytes;
}

// The published layouts: sockaddr_in is family, port, address, eight zero bytes; sockaddr_in6
// is family, port, flow information, address, scope. The platform files hand the same template
// their own structures.
struct TIn4 {
  uint16_t sin_family;
  uint16_t sin_port;
  uint8_t sin_addr[4];
  uint8_t sin_zero[8];
};
// The fields add up to 2 + 2 + 4 + 16 + 4 = 28 bytes and TIn4's to 2 + 2 + 4 + 8 = 16, the lengths
// expected below.
struct TIn6 {
  uint16_t sin6_family;
  uint16_t sin6_port;
  uint32_t sin6_flowinfo;
  uint8_t sin6_addr[16];
  uint32_t sin6_scope_id;
};

TEST(FillSocketAddress, PublishedLayoutsZeroedThenFilled) {
  const TSendTarget v4{false, 514, Bytes({192, 168, 1, 1})};
  const TSendTarget v6{true, 1514, Bytes({0xfe, 0x80}, 1)};
  const TSendTarget cafe{true, 0xABCD, Bytes({0xca, 0xfe})};
  for (const TSendTarget& target : {v4, v6, cafe}) {
    SCOPED_TRACE(target.IPv6 ? "IPv6" : "IPv4");
    std::array<uint8_t, 128> storage;
    // Starts from a non-zero pattern, so that a byte the function forgets to clear shows up in the
    // checks for zero.
    storage.fill(0xEE);
    const int length = FillSocketAddress<TIn4, TIn6>(target, 2, 23, storage);
    EXPECT_EQ(length, target.IPv6 ? 28 : 16);
    // The port sits at offset 2 in both layouts. 514 is 0x0202 and reads the same either way
    // round; 1514 (0x05EA) and 0xABCD are the ports that reveal swapped bytes.
    EXPECT_EQ(storage[2] << 8 | storage[3], target.Port);  // network order
    if (target.IPv6) {
      TIn6 address;
      std::memcpy(&address, storage.data(), sizeof address);
      EXPECT_EQ(address.sin6_family, 23);
      EXPECT_EQ(address.sin6_flowinfo, 0u);
      EXPECT_EQ(address.sin6_scope_id, 0u);
      EXPECT_TRUE(std::equal(target.Address.begin(), target.Address.end(), address.sin6_addr));
    } else {
      TIn4 address;
      std::memcpy(&address, storage.data(), sizeof address);
      EXPECT_EQ(address.sin_family, 2);
      EXPECT_TRUE(std::equal(target.Address.begin(), target.Address.begin() + 4, address.sin_addr));
    }
    // Everything past the address's own bytes is zero, the padding of sockaddr_in too.
    EXPECT_TRUE(std::all_of(storage.begin() + (target.IPv6 ? 24 : 8), storage.end(),
                            [](uint8_t b) { return b == 0; }));
  }
}

TEST(SendSyslogDatagram, ResultAndSocketLifetimeOnEveryPath) {
  struct Case {
    const char* what;
    TTargetFailure failure;
    bool fail_create;
    int64_t send_result;
    std::string expected;
    bool sends;
  };
  // The number in brackets tells where the error came from: 97 is set below as the last error, so
  // 4242 has to come from AddressNotAvailable. A send result of 3 is short because the datagram
  // has 11 bytes, and it must be reported although the call itself did not fail.
  const Case cases[] = {
      {"sent", TTargetFailure::None, false, -2, "", true},
      {"socket fails", TTargetFailure::None, true, -2, "Could not create UDP socket [97]", false},
      {"sendto fails", TTargetFailure::None, false, -1, "SendTo error [97]", true},
      {"short send", TTargetFailure::None, false, 3, "SendTo error [97]", true},
      {"host name without an answer", TTargetFailure::NoAnswer, false, -2, "SendTo error [4242]",
       false},
      {"unspecified address", TTargetFailure::Unspecified, false, -2, "SendTo error [4242]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeUdpSockets sockets;
    sockets.FailCreate = c.fail_create;
    sockets.SendResult = c.send_result;
    sockets.Error = 97;
    const TServerTarget server{{false, 514, Bytes({127, 0, 0, 1})}, c.failure};
    const std::string datagram = "<166>1 text";
    EXPECT_EQ(FailureText(SendSyslogDatagram(server, datagram, sockets)), c.expected);
    EXPECT_EQ(sockets.Created.size(), 1u);  // one fresh socket per call
    // A socket that was never created must not be closed; on the other paths it is closed exactly
    // once, failures included.
    EXPECT_EQ(sockets.Closed.size(), c.fail_create ? 0u : 1u);
    EXPECT_EQ(sockets.Sent,
              c.sends ? std::vector<std::string>{datagram} : std::vector<std::string>{});
  }
}

TEST(SendSyslogDatagram, SendsFromASocketOfTheTargetsFamilyToItsAddress) {
  TFakeUdpSockets sockets;
  const TSendTarget v6{true, 1514, Bytes({0xfe, 0x80}, 1)};
  EXPECT_EQ(FailureText(SendSyslogDatagram({v6, TTargetFailure::None}, "x", sockets)), "");
  EXPECT_EQ(sockets.Created, std::vector<bool>{true});
  EXPECT_EQ(sockets.SentTo, std::vector<TSendTarget>{v6});
}

// Real sockets, real datagrams, loopback only.
class LoopbackDelivery : public ::testing::Test {
 protected:
  // Sends with the program's sockets; host names get `answer`.
  std::string Send(const std::string& server, const std::string& port, std::string_view datagram,
                   std::optional<THostAddress> answer = std::nullopt) {
    // Address literals get through even when this resolver has no answer, so only the rows with
    // host names need one.
    TAnswering dns(answer);
    const TServerTarget target =
        ResolveServerTarget(server, port, kSyslogPort, dns, DeadlineIn(kHostLookupLimit));
    return FailureText(SendSyslogDatagram(target, datagram, *sockets));
  }

  // Declared before the sockets because their initializer uses it; members are destroyed in
  // reverse order, so the library also outlives them.
  std::unique_ptr<TSocketLibrary> library = StartSocketLibrary();
  std::unique_ptr<TUdpSockets> sockets = MakeUdpSockets(*library);
};

TEST_F(LoopbackDelivery, ExactBytesArrive) {
  struct Case {
    bool ipv6;
    const char* server;
    std::string datagram;
  };
  // The ":514" in a server text must not win over the separate port argument, or the datagram
  // would miss the receiver. The empty datagram has to arrive as an empty text, not as nothing.
  // The last row gives its length, 11, because the literal begins with a zero byte and would
  // otherwise end there.
  const Case cases[] = {
      {false, "127.0.0.1", "<166>1 2026-12-15T14:00:00.000+01:00 host vitalcaster - - - up"},
      {true, "[::1]:514", "<161>Dec 15 14:00:00 host vitalcaster: Low disk space"},
      {true, "[0:0:0:0:0:0:0:1]", "<166>Dec 15 14:00:00 host vitalcaster: Host is alive"},
      {false, "127.0.0.1", ""},
      {true, " 0:0:0:0:0:0:0:1 ", std::string("\0\xff\x80 bytes\r\n", 11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("server ") + c.server + " datagram of " +
                 std::to_string(c.datagram.size()) + " bytes");
    // A new receiver for each row, open before the send, so a datagram left over from an earlier
    // row cannot be taken for this one.
    TLoopbackReceiver receiver(c.ipv6);
    ASSERT_TRUE(receiver.Ok());
    EXPECT_EQ(Send(c.server, std::to_string(receiver.Port()), c.datagram), "");
    EXPECT_EQ(receiver.Receive(5000), c.datagram);
  }
}

TEST_F(LoopbackDelivery, PortTextsReachTheirPort) {
  TLoopbackReceiver receiver(false);
  ASSERT_TRUE(receiver.Ok());
  const uint16_t port = receiver.Port();
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", port);
  struct Case {
    std::string text;
    uint16_t port;
  };
  // With port 50000 the texts include 0xC350, 115536 (50000 + 65536) and -15536 (50000 - 65536),
  // which all come back to 50000. A leading space is accepted, but a trailing one makes the text
  // non-numeric and gives the default 514.
  const Case cases[] = {
      {std::to_string(port), port},         {" " + std::to_string(port), port},
      {std::to_string(port) + " ", 514},    {hex, port},
      {"+" + std::to_string(port), port},   {std::to_string(port + 65536), port},  // low 16 bits
      {std::to_string(port - 65536), port},  // negative: its 16-bit pattern
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("port text \"" + c.text + "\"");
    ASSERT_EQ(PortFromText(c.text), c.port);
    if (c.port != port) continue;  // only the receiver's port is sent to
    const std::string datagram = "to " + c.text;
    EXPECT_EQ(Send("127.0.0.1", c.text, datagram), "");
    EXPECT_EQ(receiver.Receive(5000), datagram);
  }
}

// Linux and Wine deliver a datagram for 0.0.0.0 or :: to the local machine: it must never go.
TEST_F(LoopbackDelivery, UnspecifiedDestinationIsRefusedAndNothingArrives) {
  // Taken from the real sockets, since the number differs between platforms.
  const int not_available = sockets->AddressNotAvailable();
  const std::string refused = "SendTo error [" + std::to_string(not_available) + "]";
  struct Case {
    bool ipv6;
    const char* server;
    std::optional<THostAddress> answer;
  };
  // The address is missing in different ways: no answer for the name, an answer that is all zeros,
  // and literals that are empty or unspecified. All of them must end in the same refusal.
  const Case cases[] = {
      {false, "missing.example", std::nullopt},
      {false, "zero.example", THostAddress{THostAddress::kIPv4, {}}},
      {true, "zero6.example", THostAddress{THostAddress::kIPv6, {}}},
      {true, "[]", std::nullopt},
      {true, "[::]:514", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    TLoopbackReceiver receiver(c.ipv6);
    ASSERT_TRUE(receiver.Ok());
    EXPECT_EQ(Send(c.server, std::to_string(receiver.Port()), "leak", c.answer), refused);
    // Absence can only be shown by waiting, so the limit is far shorter than the 5000 used where a
    // datagram is expected.
    EXPECT_EQ(receiver.Receive(200), std::nullopt);
  }
}

}  // namespace
