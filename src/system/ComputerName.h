#pragma once

#include <string>

// The computer's name for the report's HOSTNAME field, UTF-8. Windows: the NetBIOS name;
// Linux: the host name cut at its first dot. "-" (the RFC 5424 nil value) when it cannot be had.
std::string GetLocalComputerName();
