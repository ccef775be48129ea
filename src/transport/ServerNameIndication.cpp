#include "transport/ServerNameIndication.h"

#include "addressing/AddressLiterals.h"

std::string SniHostName(std::string name) {
  if (name.ends_with('.')) name.pop_back();
  if (name.empty() || IsIPv4Literal(name)) return std::string();
  if (name.find(':') != std::string::npos && IsIPv6Literal(name)) return std::string();
  return name;
}
