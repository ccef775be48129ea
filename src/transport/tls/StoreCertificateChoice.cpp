/*
 * Parses the TlsClientCertStore setting into a selector, and separately picks one certificate from
 * candidates whose Selected flag is already filled in. The two functions share no state.
 */
#include "transport/tls/StoreCertificateChoice.h"

#include "core/AsciiText.h"

std::string ParseStoreSelector(std::string_view text, std::string_view computer_name,
                               TStoreSelector& selector) {
  // Clears what an earlier call left, so that a name and a fingerprint are not both set.
  selector = TStoreSelector{};
  text = Trim(text);
  if (SameTextAscii(text, "computer")) {
    selector.CommonName = Trim(computer_name);
    if (selector.CommonName.empty()) return "TlsClientCertStore=computer: the computer has no name";
    return std::string();
  }
  // A bare "CN=" is too short for this branch and ends in the error below.
  if (text.size() > 3 && SameTextAscii(text.substr(0, 3), "CN=")) {
    selector.CommonName = Trim(text.substr(3));
    if (!selector.CommonName.empty()) return std::string();
  }
  selector.Sha256 = ParsePinSha256(text);
  if (selector.Sha256) return std::string();
  return "TlsClientCertStore is not CN=NAME, sha256: and 64 hex digits, or computer";
}

std::optional<size_t> ChooseStoreCertificate(const std::vector<TStoreCandidate>& candidates) {
  std::optional<size_t> chosen;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const TStoreCandidate& candidate = candidates[i];
    if (!candidate.Selected || !candidate.HasKey || !candidate.InDate || !candidate.ForClients) {
      continue;
    }
    // Strictly later, so ends of 100, 200 and 200 choose index 1.
    if (!chosen || candidate.NotAfter > candidates[*chosen].NotAfter) chosen = i;
  }
  return chosen;
}
