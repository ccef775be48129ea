// Runs the report cycle PRESSES times in one process, as that many Test presses in the settings
// window do, with the settings file beside the probe and each report's volume limit LIMIT_MS;
// prints, after each, how many threads and child processes the process has (Linux):
//   report_probe PRESSES LIMIT_MS    "press N: sent|ERROR, threads T, children C"
#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/SystemPlatform.h"
#include "report/ReportCycle.h"
#include "settings/SettingsPath.h"
#include "settings/SettingsStore.h"
#include "system/System.h"

namespace {

// proc(5): one entry per thread in /proc/self/task, and each thread's children in its
// "children" file (pids separated by spaces).
void CountThreadsAndChildren(int& threads, int& children) {
  threads = children = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    ++threads;
    std::ifstream list(std::string("/proc/self/task/") + entry->d_name + "/children");
    for (std::string pid; list >> pid;) ++children;
  }
  closedir(tasks);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: report_probe PRESSES LIMIT_MS\n");
    return 2;
  }
  const TSystemPlatform system(false);
  TPlatform platform = system.Services();
  platform.Limits.VolumeQueries = std::chrono::milliseconds(std::stoi(argv[2]));
  TSettings settings;
  const std::string path = SettingsPathFor(platform.System.ModulePath());
  if (!LoadSettings(settings, path, platform.Files, platform.CodePage)) {
    std::printf("Could not load settings\n");
    return 1;
  }
  for (int press = 1; press <= std::stoi(argv[1]); ++press) {
    const TReportOutcome outcome = SendStatusReport(settings, platform);
    int threads = 0, children = 0;
    CountThreadsAndChildren(threads, children);
    const std::string error = FailureText(outcome.Attempts.front().Outcome);
    std::printf("press %d: %s, threads %d, children %d\n", press,
                outcome.Sent() ? "sent" : error.c_str(), threads, children);
    std::fflush(stdout);
  }
  return 0;
}
