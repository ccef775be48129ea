/*
 * Checks the two halves of choosing a client certificate: reading the setting into a selector, and
 * picking among candidates. The first test runs accepted and refused texts and then compares a
 * parsed fingerprint byte for byte through its text form. The second varies one usable candidate
 * to show that each condition excludes a certificate even when it expires later.
 */
#include "transport/tls/StoreCertificateChoice.h"

#include <gtest/gtest.h>

#include "core/AsciiText.h"

namespace {

TEST(StoreCertificateChoice, SelectorForms) {
  // 64 digits in lower case; the row that cuts off two of them has 62 and must be refused.
  const std::string hex = "3f0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8";
  const char* error = "TlsClientCertStore is not CN=NAME, sha256: and 64 hex digits, or computer";
  struct Case {
    std::string text;
    // Matters only for the text "computer"; the other rows set HOST to show that it does not leak
    // into the name.
    std::string computer;
    std::string common_name;  // expected; empty: none
    bool fingerprint;
    std::string error;
  };
  const Case cases[] = {
      {"CN=PC01", "HOST", "PC01", false, ""},
      {" cn= pc01.fleet.example ", "HOST", "pc01.fleet.example", false, ""},
      {"computer", "pc01", "pc01", false, ""},
      {"Computer", "", "", false, "TlsClientCertStore=computer: the computer has no name"},
      {"sha256:" + hex, "HOST", "", true, ""},
      {"SHA256:" + hex, "HOST", "", true, ""},
      {"CN=", "HOST", "", false, error},
      {"PC01", "HOST", "", false, error},
      {"sha256:" + hex.substr(2), "HOST", "", false, error},
      {"O=Fleet", "HOST", "", false, error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TStoreSelector selector;
    EXPECT_EQ(ParseStoreSelector(c.text, c.computer, selector), c.error);
    // The selector is compared only after a successful parse.
    if (!c.error.empty()) continue;
    EXPECT_EQ(selector.CommonName, c.common_name);
    EXPECT_EQ(selector.Sha256.has_value(), c.fingerprint);
  }
  TStoreSelector selector;
  // Has to stop the test on failure, because the next line dereferences the fingerprint.
  ASSERT_EQ(ParseStoreSelector("sha256:" + hex, "", selector), "");
  // The compact notation has upper-case digits, so the lower-case input is raised before
  // comparing.
  EXPECT_EQ(PinText(*selector.Sha256, TPinNotation::Compact), "sha256:" + UpperCaseAscii(hex));
}

TEST(StoreCertificateChoice, TheUsableOneThatExpiresLast) {
  // Meets all four conditions; the unusable rows each take one away.
  const TStoreCandidate usable{
      .Selected = true, .HasKey = true, .InDate = true, .ForClients = true, .NotAfter = 100};
  // Changes a copy, so usable stays as it is for the other rows.
  auto with = [&](auto change) {
    TStoreCandidate candidate = usable;
    change(candidate);
    return candidate;
  };
  const TStoreCandidate later = with([](TStoreCandidate& c) { c.NotAfter = 200; });
  struct Case {
    const char* name;
    std::vector<TStoreCandidate> candidates;
    // An index into the row's candidates, not a date.
    std::optional<size_t> chosen;
  };
  // The excluded candidates end at 300, after the usable one's 100, so a choice by date alone
  // would return 1 instead of 0.
  const Case cases[] = {
      {"none", {}, std::nullopt},
      {"the one", {usable}, 0},
      {"the later of two", {usable, later}, 1},
      {"the later first", {later, usable}, 0},
      {"two alike: the first", {usable, usable}, 0},
      {"a later one not selected",
       {usable, with([](TStoreCandidate& c) {
          c.Selected = false;
          c.NotAfter = 300;
        })},
       0},
      {"a later one without its key",
       {usable, with([](TStoreCandidate& c) {
          c.HasKey = false;
          c.NotAfter = 300;
        })},
       0},
      {"a later one out of date",
       {usable, with([](TStoreCandidate& c) {
          c.InDate = false;
          c.NotAfter = 300;
        })},
       0},
      {"a later one for servers only",
       {usable, with([](TStoreCandidate& c) {
          c.ForClients = false;
          c.NotAfter = 300;
        })},
       0},
      {"only unusable ones",
       {with([](TStoreCandidate& c) { c.HasKey = false; }),
        with([](TStoreCandidate& c) { c.InDate = false; })},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseStoreCertificate(c.candidates), c.chosen);
  }
}

}  // namespace
