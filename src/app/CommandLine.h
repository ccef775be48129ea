#pragma once

#include <string>
#include <vector>

// The program's arguments after its own name, UTF-8, split by the platform's usual rules
// (Windows: CommandLineToArgvW, so a quoted first argument counts by the text inside).
std::vector<std::string> CommandLineArguments(int argc, char** argv);
