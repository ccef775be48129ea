#pragma once

#include <string>

enum class TReadOutcome {
  Read,     // the whole file was read
  Missing,  // no such file, or it could not be opened (also: shared-mode refusal on Windows)
  Failed,   // opened, but a read failed; the bytes read before the failure are kept
};

// Reads the whole file at `path` (UTF-8) into `bytes`, which it replaces. Windows shares the
// open file with other readers only, so it fails while another process writes it.
TReadOutcome ReadWholeFile(const std::string& path, std::string& bytes);
