#pragma once

#include <memory>
#include <string_view>

// How grave an entry of the machine's event log is.
enum class TEventLevel { Error, Warning, Information };

// The machine's own log for what a run without a console has to say (Windows: the Application
// event log, source "Vitalcaster"). The source is registered, and the log opened, at the first
// entry: a run that has nothing to say touches neither.
class TEventLog {
 public:
  virtual ~TEventLog() = default;
  // Writes one entry with `utf8_text` as its one insertion string; the exe's message table
  // gives each id the text "%1". An entry that cannot be written is dropped.
  virtual void Write(unsigned event_id, TEventLevel level, std::string_view utf8_text) = 0;
};

// Windows: the Application event log. Linux: none (null), since the journal already keeps the
// standard output of the timer's runs.
std::unique_ptr<TEventLog> MakeEventLog();
