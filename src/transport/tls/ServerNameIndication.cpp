/*
 * Drops one final dot before the address test, so "10.1.2.3." yields nothing.
 */
#include "transport/tls/ServerNameIndication.h"

#include "addressing/AddressLiterals.h"

std::string SniHostName(std::string name) {
  if (name.ends_with('.')) name.pop_back();
  if (name.empty() || IsAddressLiteral(name)) return std::string();
  return name;
}
