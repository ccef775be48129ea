#pragma once

#include <string>

// A shared library opened by name at run time (RTLD_NOW | RTLD_LOCAL) and never closed: the
// libraries loaded this way keep process-wide state up to the process's end.
class TSharedLibrary {
 public:
  explicit TSharedLibrary(const char* name);

  // Binds `symbol` into `function`; one the library lacks stays null, and the first such
  // name is kept in Error().
  template <typename TFunction>
  void Bind(const char* symbol, TFunction& function) {
    function = reinterpret_cast<TFunction>(Find(symbol));
  }

  // Empty while the library is open and every name so far was bound.
  const std::string& Error() const { return error_; }

 private:
  void* Find(const char* symbol);

  const char* name_;
  void* handle_ = nullptr;
  std::string error_;
};

// A library's functions, bound once, or why they could not be.
template <typename TFunctions>
struct TLoadedLibrary {
  TFunctions Functions;
  std::string Error;  // empty: loaded and bound

  // The functions, or null with `error` saying why.
  const TFunctions* Get(std::string& error) const {
    error = Error;
    return Error.empty() ? &Functions : nullptr;
  }
};

// Opens `name` and, when it opens, binds its functions with `bind_all(library, functions)`.
template <typename TFunctions, typename TBindAll>
TLoadedLibrary<TFunctions> LoadSharedLibrary(const char* name, TBindAll bind_all) {
  TLoadedLibrary<TFunctions> loaded;
  TSharedLibrary library(name);
  if (library.Error().empty()) bind_all(library, loaded.Functions);
  loaded.Error = library.Error();
  return loaded;
}
