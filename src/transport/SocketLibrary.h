#pragma once

#include <memory>

// The platform's socket library, started once for every kind of socket (Windows: Windows
// Sockets 2.2, never shut down: it stays up until the process ends; POSIX needs no start-up).
// Every socket maker takes it, so no kind of socket works only because another was made first.
class TSocketLibrary {
 public:
  virtual ~TSocketLibrary() = default;
};

std::unique_ptr<TSocketLibrary> StartSocketLibrary();
