#include "settings/TempFiles.h"

#include <charconv>
#include <cstdint>

namespace {

// A number in its shortest decimal form, the only form TempFilePath writes.
std::optional<uint32_t> CanonicalNumber(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string TempFilePath(std::string_view target, uint32_t pid, uint32_t n) {
  return std::string(target) + ".tmp" + std::to_string(pid) + "-" + std::to_string(n);
}

std::optional<uint32_t> TempFileOwner(std::string_view target_name, std::string_view name) {
  const std::string prefix = std::string(target_name) + ".tmp";
  if (target_name.empty() || !name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::optional<uint32_t> pid = CanonicalNumber(name.substr(0, dash));
  if (!pid || *pid == 0 || *pid > INT32_MAX || !CanonicalNumber(name.substr(dash + 1))) {
    return std::nullopt;
  }
  return pid;
}
