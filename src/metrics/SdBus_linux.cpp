/*
 * Fills a table of sd-bus function pointers from the shared library at run time and hands that
 * table to its callers.
 */
#include "metrics/SdBus_linux.h"

#include "system/SharedLibrary_linux.h"

namespace {

constexpr char kLibrary[] = "libsystemd.so.0";

// The compiler cannot tell whether a string names the function its field is declared for, so each
// pair must be kept matched by hand.
void BindAll(TSharedLibrary& library, TSdBus& t) {
  library.Bind("sd_bus_open_system", t.OpenSystem);
  library.Bind("sd_bus_new", t.New);
  library.Bind("sd_bus_set_address", t.SetAddress);
  library.Bind("sd_bus_start", t.Start);
  library.Bind("sd_bus_flush_close_unref", t.FlushCloseUnref);
  library.Bind("sd_bus_set_method_call_timeout", t.SetMethodCallTimeout);
  library.Bind("sd_bus_get_property_string", t.GetPropertyString);
  library.Bind("sd_bus_path_encode", t.PathEncode);
  library.Bind("sd_bus_error_free", t.ErrorFree);
}

}  // namespace

const TSdBus* LoadSdBus(std::string& error) {
  // A local static is initialised once, even when threads race here, so later calls reuse the
  // first load's outcome.
  static const auto kLoaded = LoadSharedLibrary<TSdBus>(kLibrary, BindAll);
  return kLoaded.Get(error);
}
