#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "watch/CheckCommand.h"

enum class TCommand { Status, Check, Metrics, Html, Help, Version };
enum class TColour { Auto, Always, Never };

struct TWatchOptions {
  TCommand Command = TCommand::Help;
  std::string Dir = "/var/log/vitalcaster";
  TCheckRules Rules;               // the states (every command) and check's critical thresholds
  std::string Out;                 // metrics, html: the file to write; empty: standard output
  int Hours = 24;                  // html: the window
  TColour Colour = TColour::Auto;  // status
};

// Parses the arguments after the program name: a command and its options, "--name VALUE" or
// "--name=VALUE", in any order. False with `error` set (one line, no program name) on an
// unknown command or option, an option another command takes, a missing or bad value.
// `options.Command` is set as soon as the command is known, so that a `check` with a bad option
// can still answer in the plugin's way.
bool ParseWatchOptions(const std::vector<std::string>& args, TWatchOptions& options,
                       std::string& error);

// A duration: a whole number with an optional unit s, m, h or d (seconds without one):
// "90", "90s", "3m", "2h", "1d". At least one second, at most 366 days.
std::optional<int64_t> ParseDurationMs(std::string_view text);

// The text of --help.
std::string UsageText();
