#include "system/SharedLibrary_linux.h"

#include <dlfcn.h>

TSharedLibrary::TSharedLibrary(const char* name) : name_(name) {
  handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    error_ = reason != nullptr ? reason : name;
  }
}

void* TSharedLibrary::Find(const char* symbol) {
  if (handle_ == nullptr) return nullptr;
  void* found = dlsym(handle_, symbol);
  if (found == nullptr && error_.empty()) error_ = std::string(name_) + " has no " + symbol;
  return found;
}
