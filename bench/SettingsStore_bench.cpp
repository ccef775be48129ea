// What the settings file costs a batch run (one load) and the window's Save (one load and one
// crash-safe replace: temporary file, fsync, rename, folder fsync).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/SystemPlatform.h"
#include "settings/IniFileEx.h"
#include "settings/SettingsPath.h"
#include "settings/SettingsStore.h"
#include "system/CodePage.h"
#include "system/System.h"

namespace {

// The machine's own services; the settings file lies beside this program, as the program's
// beside it.
const TPlatform& Platform() {
  static const TSystemPlatform kSystemPlatform(false);
  static const TPlatform kPlatform = kSystemPlatform.Services();
  return kPlatform;
}

std::string SettingsFile() { return SettingsPathFor(Platform().System.ModulePath()); }

TSettings Sample() {
  TSettings s;
  s.SyslogServerIp = "127.0.0.1";
  s.SyslogServerPort = "514";
  s.SendCpuPct = s.SendDiskStats = s.SendDiskPct = true;
  s.MinFreeSpacePct = 10;
  return s;
}

void BmLoadSettings(benchmark::State& state) {
  const TPlatform& platform = Platform();
  SaveSettings(Sample(), SettingsFile(), platform.Files, platform.CodePage);
  for (auto _ : state) {
    TSettings settings;
    benchmark::DoNotOptimize(
        LoadSettings(settings, SettingsFile(), platform.Files, platform.CodePage));
  }
}
BENCHMARK(BmLoadSettings);

void BmSaveSettings(benchmark::State& state) {
  const TPlatform& platform = Platform();
  TSettings settings = Sample();
  for (auto _ : state) {
    ++settings.MinFreeSpacePct;
    benchmark::DoNotOptimize(
        SaveSettings(settings, SettingsFile(), platform.Files, platform.CodePage));
  }
  std::remove(SettingsFile().c_str());
}
BENCHMARK(BmSaveSettings)->Unit(benchmark::kMicrosecond);

// The reader and writer alone, on a file of `range(0)` sections of ten values.
void BmParseAndWrite(benchmark::State& state) {
  std::string file;
  for (int s = 0; s < state.range(0); ++s) {
    file += "[Section" + std::to_string(s) + "]\r\n";
    for (int v = 0; v < 10; ++v) file += "Key" + std::to_string(v) + " = value " + "\r\n";
  }
  for (auto _ : state) {
    TIniFileEx ini("", Platform().Files, Platform().CodePage);
    ini.LoadFromText(file);
    benchmark::DoNotOptimize(ini.SaveToText());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BmParseAndWrite)->Arg(1)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
