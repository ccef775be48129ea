#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "watch/WatchOptions.h"

// What every command does at its edges.

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

// Writes "vitalcaster-watch: MESSAGE" to standard error; returns `code`.
int Failure(TRunContext& context, std::string_view message, int code = kExitError);

// Runs `write` into standard output, or into the file of --out, which is replaced only once
// everything was written. The exit status: 0, or 1 with the reason on standard error.
int WriteOutput(const TWatchOptions& options, TRunContext& context,
                const std::function<void(TTextOut& out)>& write);
