/*
 * Maps a watched name to a systemd unit name, and a unit's two state properties to a single report
 * word.
 */
#include "metrics/SystemdUnit_linux.h"

#include "metrics/ServiceState.h"

std::string SystemdUnitName(std::string_view name) {
  static constexpr std::string_view kSuffixes[] = {".service",   ".socket", ".device", ".mount",
                                                   ".automount", ".swap",   ".target", ".path",
                                                   ".timer",     ".slice",  ".scope"};
  for (const std::string_view suffix : kSuffixes) {
    // The name must be longer than the suffix: a bare ".service" has nothing before it and becomes
    // ".service.service".
    if (name.size() > suffix.size() && name.ends_with(suffix)) return std::string(name);
  }
  return std::string(name) + ".service";
}

std::string SystemdServiceState(std::string_view load_state, std::string_view active_state) {
  // Tested first, because a unit that is not found can also be "inactive" and would otherwise read
  // as stopped.
  if (load_state == "not-found") return kServiceMissing;
  if (active_state == "active") return kServiceRunning;
  if (active_state == "inactive") return kServiceStopped;
  if (active_state.empty()) return kServiceUnknown;
  return std::string(active_state);
}
