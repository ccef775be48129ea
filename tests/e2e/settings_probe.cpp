// Loads and saves the settings file beside this program through the program's own settings
// store, for end-to-end scripts (copied as DIR/vitalcaster, it uses DIR/vitalcaster.ini):
//   settings_probe load          prints the server, or "Could not load settings"
//   settings_probe save SERVER   loads, sets the server and saves; exit code 1 and "Error saving
//                                settings" on standard error when Save failed
//   settings_probe loop          saves without end, the server alternating between 192.0.2.1
//                                and 192.0.2.2, for a script to kill at any moment; prints
//                                "saving" once the first save is done
#include <cstdio>
#include <string>

#include "app/SystemPlatform.h"
#include "core/Settings.h"
#include "settings/SettingsPath.h"
#include "settings/SettingsStore.h"
#include "system/System.h"

namespace {

bool SaveServer(const TPlatform& platform, const std::string& path, const std::string& server) {
  TSettings settings;
  LoadSettings(settings, path, platform.Files, platform.CodePage);
  settings.SyslogServerIp = server;
  if (SaveSettings(settings, path, platform.Files, platform.CodePage)) return true;
  std::fprintf(stderr, "Error saving settings\n");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  const TSystemPlatform system(false);
  const TPlatform platform = system.Services();
  const std::string path = SettingsPathFor(platform.System.ModulePath());
  if (command == "load" && argc == 2) {
    TSettings settings;
    const bool loaded = LoadSettings(settings, path, platform.Files, platform.CodePage);
    std::printf("%s\n", loaded ? settings.SyslogServerIp.c_str() : "Could not load settings");
    return 0;
  }
  if (command == "save" && argc == 3) return SaveServer(platform, path, argv[2]) ? 0 : 1;
  if (command == "loop" && argc == 2) {
    for (unsigned round = 0;; ++round) {
      if (!SaveServer(platform, path, round % 2 == 0 ? "192.0.2.2" : "192.0.2.1")) return 1;
      if (round == 0) {
        std::printf("saving\n");
        std::fflush(stdout);
      }
    }
  }
  std::fprintf(stderr, "usage: settings_probe load | save SERVER | loop\n");
  return 2;
}
