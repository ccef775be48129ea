#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "watch/OutputFile.h"
#include "watch/RunLimit.h"

// The whole program behind main: parses `args` (without the program name), reads the folder,
// runs the command. What it prints goes to `out` and `err`; the exit status is returned.
// `now_ms` is the clock (Unix time in ms), `terminal` whether standard output is a terminal,
// `limit` what bounds a run that must answer in time (check).
int RunWatch(const std::vector<std::string>& args, int64_t now_ms, bool terminal, TTextOut& out,
             std::string& err, TRunLimit* limit = nullptr);
