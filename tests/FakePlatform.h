#pragma once

#include <string>
#include <vector>

#include "FakeDnsQuery.h"
#include "FakeFileSystem.h"
#include "FakeProcessTimes.h"
#include "FakeServiceManager.h"
#include "FakeStreamSockets.h"
#include "FakeSystem.h"
#include "FakeUdpSockets.h"
#include "FakeVolumeService.h"
#include "metrics/CpuUsage.h"
#include "system/Platform.h"

// The whole machine as fakes, for the run modes, the report cycle, the settings store and the
// window. Events records, in order, what the program does where the order matters: "read PATH",
// "processes", "volumes", "clock", "name", "sleep MS", "send BYTES", "line TEXT".
class TFakePlatform {
 public:
  TFakePlatform() {
    Files.Events = &Events;
    ProcessTimes.Events = &Events;
    Volumes.Events = &Events;
    Sockets.Events = &Events;
    System.Events = &Events;
  }
  // Held queries are let go of first: each fake waits for every abandoned call when it goes.
  ~TFakePlatform() {
    Volumes.Gate.Open();
    Dns.Gate.Open();
    Services.Gate.Open();
  }
  TFakePlatform(const TFakePlatform&) = delete;
  TFakePlatform& operator=(const TFakePlatform&) = delete;

  // The services as the program takes them. `files` replaces the fake file system (a test of
  // real files); it must outlive the result.
  TPlatform Platform(TFileSystem* files = nullptr) {
    return {CpuUsage, Volumes,    Dns,    Sockets, files != nullptr ? *files : Files,
            CodePage, MessageBox, System, Streams, Tls,
            Memory,   Services,   Limits};
  }

  // Makes the settings file beside the program `path` (the program is `path` without ".ini").
  void SettingsFileAt(const std::string& path) {
    System.Module = path.ends_with(".ini") ? path.substr(0, path.size() - 4) : path;
  }

  std::vector<std::string> Events;
  TFakeProcessTimes ProcessTimes;
  TCpuUsageSampler CpuUsage{ProcessTimes};
  TFakeVolumeService Volumes;
  TFakeDnsQuery Dns;
  TFakeUdpSockets Sockets;
  TFakeFileSystem Files;
  TFakeCodePage CodePage;
  TFakeMessageBox MessageBox;
  TFakeSystem System;
  TFakeStreamSockets Streams;
  TFakeTlsClient Tls;
  TFakeMemoryStatus Memory;
  TFakeServiceManager Services;
  TWaitLimits Limits;  // the program's own; tests of services that never answer shorten them
};
