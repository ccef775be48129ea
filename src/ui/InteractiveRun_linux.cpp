#include <dlfcn.h>

#include <cstdio>
#include <optional>
#include <string>

#include "app/InteractiveRun.h"
#include "system/CodePage_linux.h"
#include "system/MessageBox.h"
#include "system/ModulePath.h"
#include "ui/FormMain.h"
#include "ui/GtkModuleApi.h"
#include "ui/GtkWindowView_linux.h"

namespace {

constexpr char kModuleName[] = "vitalcaster-gtk.so";

// The folder of the running program, where the module is installed beside it.
std::string ProgramFolder() {
  const std::string path = ModulePath();
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The module stays loaded until the process ends: GTK cannot be unloaded once started.
class TWindowModule {
 public:
  explicit TWindowModule(const std::string& path)
      : Handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}
  ~TWindowModule() {
    if (Handle != nullptr) dlclose(Handle);
  }
  TWindowModule(const TWindowModule&) = delete;
  TWindowModule& operator=(const TWindowModule&) = delete;

  // Empty error text on success.
  VcGtkRunWindow Entry(std::string& error) const {
    if (Handle == nullptr) {
      error = dlerror();
      return nullptr;
    }
    void* symbol = dlsym(Handle, VC_GTK_RUN_WINDOW);
    if (symbol == nullptr) error = dlerror();
    return reinterpret_cast<VcGtkRunWindow>(symbol);
  }

 private:
  void* Handle;
};

void Fail(const std::string& why) {
  std::fprintf(stderr, "vitalcaster: cannot open the settings window: %s\n", why.c_str());
}

}  // namespace

int RunInteractive() {
  LocaleCodeset();  // GTK needs the locale's character set, and leaves the locale to the program
  const TWindowModule module(ProgramFolder() + "/" + kModuleName);
  std::string error;
  const VcGtkRunWindow runWindow = module.Entry(error);
  if (runWindow == nullptr) {
    Fail(error);
    return 1;
  }
  TGtkWindowSession session(SystemFormServices());
  const int result = runWindow(&session.Host());
  SetMessageBoxHandler(nullptr);
  if (result == kVcGtkNoDisplay) {
    Fail("no display (DISPLAY is unset or its X server cannot be reached)");
    return 1;
  }
  return 0;
}
