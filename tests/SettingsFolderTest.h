#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakePlatform.h"
#include "TempFolder.h"
#include "settings/FileSystem.h"

// A fresh temporary folder on the real file system, the rest of the machine faked (the settings
// file is where a test names it; its code page passes bytes unchanged).
class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }

  TTempFolder folder;
  std::unique_ptr<TFileSystem> files = MakeFileSystem();
  TFakePlatform fake;
};
