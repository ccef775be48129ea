#pragma once

#include <string>

// The running program's full file path, UTF-8 (Windows: GetModuleFileNameW; Linux:
// /proc/self/exe resolved). Empty when it cannot be had.
std::string ModulePath();
