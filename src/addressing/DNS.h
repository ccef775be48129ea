#pragma once

#include <optional>
#include <string_view>

#include "core/HostAddress.h"

// The first answer for a host name: the IPv4 answer when there is one, else the IPv6 answer.
std::optional<THostAddress> ResolveHostName(std::string_view query_name);

// Start-up binds the platform's resolver; shut-down releases it.
void StartDns();
void StopDns();
