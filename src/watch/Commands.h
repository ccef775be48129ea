#pragma once

#include <span>

#include "watch/WatchOptions.h"

// The watch's commands, in the order --help lists them: adding a command is one entry here.
std::span<const TCommandEntry> WatchCommands();
