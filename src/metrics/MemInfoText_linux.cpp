#include "metrics/MemInfoText_linux.h"

#include <charconv>
#include <optional>

namespace {

// The value of the line "NAME:   12345 kB" in bytes, or none.
std::optional<uint64_t> Field(std::string_view text, std::string_view name) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') {
      continue;
    }
    std::string_view rest = line.substr(name.size() + 1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    uint64_t kilobytes = 0;
    const auto [next, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kilobytes);
    if (error != std::errc() || next == rest.data()) return std::nullopt;
    if (kilobytes > UINT64_MAX / 1024) return std::nullopt;
    return kilobytes * 1024;
  }
  return std::nullopt;
}

}  // namespace

bool ParseMemInfo(std::string_view text, TMemoryCounts& counts) {
  const std::optional<uint64_t> total = Field(text, "MemTotal");
  const std::optional<uint64_t> available = Field(text, "MemAvailable");
  if (!total || !available) return false;
  counts = TMemoryCounts{};
  counts.PhysicalTotal = *total;
  counts.PhysicalAvailable = *available;
  const std::optional<uint64_t> swap_total = Field(text, "SwapTotal");
  const std::optional<uint64_t> swap_free = Field(text, "SwapFree");
  if (swap_total && swap_free) {
    counts.SwapTotal = *swap_total;
    counts.SwapFree = *swap_free;
  }
  return true;
}
