#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "system/LocalClock.h"

class TCodePage;

// The machine's small services: the program's own path, the computer's name, the clocks, the
// number format, the standard output and waiting. UTF-8 texts.
class TSystem {
 public:
  virtual ~TSystem() = default;

  // The running program's full file path (Windows: GetModuleFileNameW; Linux: /proc/self/exe,
  // every link resolved). Empty when it cannot be had.
  virtual std::string ModulePath() = 0;

  // The computer's name for the report's HOSTNAME field. Windows: the NetBIOS name; Linux: the
  // host name cut at its first dot. "-" (the RFC 5424 nil value) when it cannot be had.
  virtual std::string ComputerName() = 0;

  // One reading of the local clock with the UTC offset in force at that instant.
  virtual TClockReading ReadLocalClock() = 0;
  // One reading of the clock in UTC (offset 0), for what needs no local time: it reads no time
  // zone rules.
  virtual TClockReading ReadUtcClock() = 0;

  // Writes one line ended by CR LF on the standard output: to a console as Unicode, to a file
  // or pipe in the system's 8-bit code page. A line that cannot be written is dropped; nothing
  // waits and nothing fails.
  virtual void WriteLine(std::string_view utf8_line) = 0;

  // The steady clock, from which every deadline is reckoned.
  virtual std::chrono::steady_clock::time_point SteadyNow() = 0;
  // The time since the platform took the CPU load sampler's start-up sample.
  virtual std::chrono::milliseconds SinceStartup() = 0;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;

  // The decimal separator of the user's locale (UserDecimalSeparator), read when it is first
  // asked for and kept: a run that formats no number reads no locale.
  virtual const std::string& DecimalSeparator() = 0;
};

// A batch run's first step, before anything opens a file: makes the standard output usable for
// its lines. On Windows a windowed program typed in a console attaches to that console when its
// output is not redirected; on Linux closed standard streams are reopened on /dev/null, so no
// later file or socket takes their numbers, and a closed pipe does not kill the process.
void PrepareStandardOutput();

// The machine's own services, made once by the platform. `startup` is the instant of the CPU
// load sampler's start-up sample; `code_page` (kept) converts the computer's name and the lines
// written to files and pipes.
std::unique_ptr<TSystem> MakeSystem(std::chrono::steady_clock::time_point startup,
                                    TCodePage& code_page);
