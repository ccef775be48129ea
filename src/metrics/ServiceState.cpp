/*
 * Turns the comma-separated setting into a list of names, then pairs each name with the word the
 * service manager gives for it before the deadline.
 */
#include "metrics/ServiceState.h"

#include <algorithm>
#include <optional>

#include "core/AsciiText.h"
#include "core/Deadline.h"

std::vector<std::string> WatchedServiceNames(std::string_view setting) {
  std::vector<std::string> names;
  size_t at = 0;
  // With `<=` the text after the last comma is looked at too, even when empty. For "a,b" `at` goes
  // 0, 2, 4, and 4 is past the size 3.
  while (at <= setting.size() && names.size() < kMaxWatchedServices) {
    size_t end = setting.find(',', at);
    if (end == std::string_view::npos) end = setting.size();
    const std::string_view name = Trim(setting.substr(at, end - at));
    // A name given twice is reported once: the BSD form would repeat a JSON key.
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
      names.emplace_back(name);
    }
    at = end + 1;
  }
  return names;
}

std::vector<TServiceState> SurveyServices(TServiceManager& manager, std::string_view setting,
                                          std::chrono::steady_clock::time_point deadline) {
  const std::vector<std::string> names = WatchedServiceNames(setting);
  std::vector<TServiceState> states;
  if (names.empty()) return states;
  // The names and deadline are captured by copy, since an abandoned call may still use them after
  // this function returns.
  TDetachedCall<std::vector<std::string>> call(
      [&manager, names, deadline] { return manager.ServiceStates(names, deadline); });
  const std::optional<std::vector<std::string>> answer = call.ResultBy(deadline);
  for (size_t i = 0; i < names.size(); ++i) {
    // A late answer, a short one or an empty word all become "unknown".
    const bool answered = answer && i < answer->size() && !(*answer)[i].empty();
    states.push_back({names[i], answered ? (*answer)[i] : kServiceUnknown});
  }
  return states;
}
