#pragma once

// sd-bus's declarations only: nothing of libsystemd is linked. The library is loaded at run
// time by LoadSdBus, so a report that watches no services never maps it.
#include <systemd/sd-bus.h>

#include <string>

// The sd-bus functions that a service query uses, bound from Debian's libsystemd0.
struct TSdBus {
  decltype(&sd_bus_open_system) OpenSystem = nullptr;
  decltype(&sd_bus_new) New = nullptr;
  decltype(&sd_bus_set_address) SetAddress = nullptr;
  decltype(&sd_bus_start) Start = nullptr;
  decltype(&sd_bus_flush_close_unref) FlushCloseUnref = nullptr;
  decltype(&sd_bus_set_method_call_timeout) SetMethodCallTimeout = nullptr;
  decltype(&sd_bus_get_property_string) GetPropertyString = nullptr;
  decltype(&sd_bus_path_encode) PathEncode = nullptr;
  decltype(&sd_bus_error_free) ErrorFree = nullptr;
};

// The library, loaded and bound at the first call (dlopen of libsystemd.so.0) and kept until
// the process ends; null when it cannot be, with `error` saying why.
const TSdBus* LoadSdBus(std::string& error);
