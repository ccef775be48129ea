#include "settings/SettingsPath.h"

std::string SettingsPathFor(std::string_view program_path) {
  if (program_path.empty()) return {};
  const size_t slash = program_path.find_last_of("\\/");
  const size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = program_path.rfind('.');
  if (dot != std::string_view::npos && dot >= name_start) {
    return std::string(program_path.substr(0, dot + 1)) + "ini";
  }
  return std::string(program_path) + ".ini";
}
