#pragma once

#include <string_view>

// The batch run's output. Prepare once at start-up: on Windows a windowed program typed in a
// console attaches to that console when its output is not redirected; on Linux closed standard
// streams are reopened on /dev/null so no later file or socket takes their numbers, and a
// closed pipe does not kill the process.
void PrepareStandardOutput();

// Writes one line ended by CR LF: to a console as Unicode, to a file or pipe in the system's
// 8-bit code page. A line that cannot be written is dropped; nothing waits and nothing fails.
void WriteStandardOutputLine(std::string_view utf8_line);
