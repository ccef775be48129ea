#include "metrics/SdBus_linux.h"

#include <dlfcn.h>

namespace {

constexpr char kLibrary[] = "libsystemd.so.0";

struct TLoaded {
  TSdBus Functions;
  std::string Error;  // empty: loaded and bound
};

TLoaded Load() {
  TLoaded loaded;
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    loaded.Error = reason != nullptr ? reason : kLibrary;
    return loaded;
  }
  TSdBus& t = loaded.Functions;
  const auto bind = [&](const char* name, auto& function) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
    if (function == nullptr && loaded.Error.empty()) {
      loaded.Error = std::string(kLibrary) + " has no " + name;
    }
  };
  bind("sd_bus_open_system", t.OpenSystem);
  bind("sd_bus_new", t.New);
  bind("sd_bus_set_address", t.SetAddress);
  bind("sd_bus_start", t.Start);
  bind("sd_bus_flush_close_unref", t.FlushCloseUnref);
  bind("sd_bus_set_method_call_timeout", t.SetMethodCallTimeout);
  bind("sd_bus_get_property_string", t.GetPropertyString);
  bind("sd_bus_path_encode", t.PathEncode);
  bind("sd_bus_error_free", t.ErrorFree);
  // Never closed: the library keeps process-wide state up to the process's end.
  return loaded;
}

}  // namespace

const TSdBus* LoadSdBus(std::string& error) {
  static const TLoaded kLoaded = Load();
  error = kLoaded.Error;
  return kLoaded.Error.empty() ? &kLoaded.Functions : nullptr;
}
