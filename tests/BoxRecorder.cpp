#include "BoxRecorder.h"

#include "system/MessageBox.h"

namespace {
void Record(std::string_view text, std::string_view caption) {
  RecordedBoxes().push_back(std::string(caption) + "|" + std::string(text));
}
}  // namespace

std::vector<std::string>& RecordedBoxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

void BoxRecordingTest::SetUp() {
  RecordedBoxes().clear();
  SetMessageBoxHandler(Record);
}

void BoxRecordingTest::TearDown() { SetMessageBoxHandler(nullptr); }

void TempFolderTest::SetUp() {
  BoxRecordingTest::SetUp();
  ASSERT_FALSE(folder.Path().empty());
}
