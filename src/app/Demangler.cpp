#include <cstddef>

// The program's stand-in for the C++ runtime's demangler. The runtime's default terminate
// handler names an uncaught exception's type through __cxa_demangle, and nothing else in the
// program calls it; the runtime's own demangler is 37 KB of code that a batch run then maps for
// a message that the mangled name gives as well (c++filt reads it). Linked into the program
// only, ahead of the static C++ runtime, so the runtime's demangler is left out; the tests keep
// it for their messages.
//
// status -2: "not a valid mangled name", on which the handler prints the name as it is.
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming): the runtime's name
extern "C" char* __cxa_demangle(const char* /*mangled*/, char* /*buffer*/, std::size_t* /*length*/,
                                int* status) {
  if (status != nullptr) *status = -2;
  return nullptr;
}
