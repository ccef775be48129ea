#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempFolder.h"

// The message boxes shown since the current BoxRecordingTest started, as "caption|text".
std::vector<std::string>& RecordedBoxes();

// A test whose message boxes are recorded instead of shown, so a failing save never waits
// for a click (under Wine a real box would block the suite).
class BoxRecordingTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A BoxRecordingTest with a fresh temporary folder.
class TempFolderTest : public BoxRecordingTest {
 protected:
  void SetUp() override;
  TTempFolder folder;
};
