#include "app/CommandLine.h"

#include "core/AsciiText.h"

bool IsBatchRun(const std::vector<std::string>& arguments) {
  return !arguments.empty() && UpperCaseAscii(arguments.front()) == "RUN";
}
