#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Temporary files beside a file being replaced are named "<file>.tmp<pid>-<n>": the id of the
// saving process tells a save that still runs from what a killed one left behind, and <n> keeps
// the names of one process apart.
std::string TempFilePath(std::string_view target, uint32_t pid, uint32_t n);

// The process id in `name`, a file name in the folder of the file named `target_name`, when
// `name` is exactly one of that file's temporary file names; none for every other name. The
// id is never 0 and fits a signed 32-bit number (kill(2) reads 0 and negative ids as groups).
std::optional<uint32_t> TempFileOwner(std::string_view target_name, std::string_view name);
