#include <dlfcn.h>

#include <clocale>
#include <cstdio>
#include <optional>
#include <string>

#include "system/System.h"
#include "ui/FormMain.h"
#include "ui/GtkModuleApi.h"
#include "ui/GtkWindowView_linux.h"
#include "ui/InteractiveRun.h"

namespace {

constexpr char kModuleName[] = "vitalcaster-gtk.so";

// The folder of the running program, where the module is installed beside it.
std::string ProgramFolder(TSystem& system) {
  const std::string path = system.ModulePath();
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The module stays loaded until the process ends: GTK cannot be unloaded once started.
class TWindowModule {
 public:
  explicit TWindowModule(const std::string& path)
      : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}
  ~TWindowModule() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  TWindowModule(const TWindowModule&) = delete;
  TWindowModule& operator=(const TWindowModule&) = delete;

  // Empty error text on success.
  TGtkRunWindow Entry(std::string& error) const {
    if (handle_ == nullptr) {
      error = dlerror();
      return nullptr;
    }
    void* symbol = dlsym(handle_, VC_GTK_RUN_WINDOW);
    if (symbol == nullptr) error = dlerror();
    return reinterpret_cast<TGtkRunWindow>(symbol);
  }

 private:
  void* handle_;
};

void Fail(const std::string& why) {
  std::fprintf(stderr, "vitalcaster: cannot open the settings window: %s\n", why.c_str());
}

}  // namespace

int RunInteractive(const TPlatform& platform) {
  // GTK needs the locale's character set, and leaves the locale to the program.
  std::setlocale(LC_CTYPE, "");
  const TWindowModule module(ProgramFolder(platform.System) + "/" + kModuleName);
  std::string error;
  const TGtkRunWindow run_window = module.Entry(error);
  if (run_window == nullptr) {
    Fail(error);
    return 1;
  }
  TGtkWindowSession session(platform);
  const int result = run_window(&session.Host());
  if (result == kVcGtkNoDisplay) {
    Fail("no display (DISPLAY is unset or its X server cannot be reached)");
    return 1;
  }
  return 0;
}
