#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakePlatform.h"
#include "TempFolder.h"
#include "settings/FileSystem.h"

// A fresh temporary folder on the real file system, the rest of the machine faked: the
// settings file is where a test names it, and message boxes are recorded (a real box would
// wait for a click).
class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }

  // The program's services with its settings file at `path`, on `through` (default: the real
  // file system).
  TPlatform SettingsAt(const std::string& path, TFileSystem* through = nullptr) {
    fake.SettingsFileAt(path);
    return fake.Platform(through != nullptr ? through : files.get());
  }

  TTempFolder folder;
  std::unique_ptr<TFileSystem> files = MakeFileSystem();
  TFakePlatform fake;
};
