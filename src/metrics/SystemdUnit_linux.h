#pragma once

#include <string>
#include <string_view>

// The unit a watched name stands for: the name itself when it ends in a unit type's suffix
// (".service", ".timer", ...), otherwise the name with ".service".
std::string SystemdUnitName(std::string_view name);

// The report's word for a unit's LoadState and ActiveState: "missing" when systemd has no such
// unit, "running" for active, "stopped" for inactive, and systemd's own word otherwise
// ("failed", "activating", ...).
std::string SystemdServiceState(std::string_view load_state, std::string_view active_state);
