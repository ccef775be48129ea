#include "watch/BackwardLines.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A file held in memory; `fail_below` makes every read below that offset fail.
class TTextFile final : public TReadAt {
 public:
  explicit TTextFile(std::string text) : text_(std::move(text)) {}
  int64_t ReadAt(uint64_t offset, char* out, size_t size) override {
    ++reads;
    if (offset < fail_below) return -1;
    if (offset >= text_.size()) return 0;
    const size_t count = std::min<size_t>(size, text_.size() - offset);
    text_.copy(out, count, offset);
    return static_cast<int64_t>(count);
  }
  uint64_t fail_below = 0;
  int reads = 0;

 private:
  std::string text_;
};

std::vector<std::string> AllLines(TBackwardLines& lines) {
  std::vector<std::string> all;
  while (const auto line = lines.Previous()) all.emplace_back(*line);
  return all;
}

TEST(BackwardLines, LinesLastFirstWhateverTheBlockSize) {
  const std::string text = "first\nsecond line\n\nfourth\n";
  for (size_t block : {1, 2, 3, 5, 7, 64, 65536}) {
    SCOPED_TRACE(block);
    TTextFile file(text);
    TBackwardLines lines(file, text.size(), block);
    EXPECT_EQ(AllLines(lines), (std::vector<std::string>{"fourth", "", "second line", "first"}));
    EXPECT_FALSE(lines.EndsIncomplete());
    EXPECT_EQ(lines.TooLong(), 0);
  }
}

TEST(BackwardLines, ALastLineStillBeingWrittenIsLeftForLater) {
  const std::string text = "one\ntwo\n{\"time\":\"2026-12-";
  for (size_t block : {1, 4, 1024}) {
    TTextFile file(text);
    TBackwardLines lines(file, text.size(), block);
    EXPECT_EQ(AllLines(lines), (std::vector<std::string>{"two", "one"}));
    EXPECT_TRUE(lines.EndsIncomplete());
  }
  TTextFile only_partial("{\"time\"");
  TBackwardLines partial(only_partial, 7, 2);
  EXPECT_FALSE(partial.Previous());
  EXPECT_TRUE(partial.EndsIncomplete());
}

TEST(BackwardLines, EmptyFileAndSizeSeenAtOpen) {
  TTextFile empty("");
  TBackwardLines none(empty, 0);
  EXPECT_FALSE(none.Previous());
  EXPECT_FALSE(none.EndsIncomplete());
  // Bytes appended after the size was taken are not read.
  TTextFile growing("old\nnew\n");
  TBackwardLines lines(growing, 4);
  EXPECT_EQ(AllLines(lines), (std::vector<std::string>{"old"}));
}

TEST(BackwardLines, OnlyTheTailIsRead) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "line " + std::to_string(i) + "\n";
  TTextFile file(text);
  TBackwardLines lines(file, text.size(), 4096);
  EXPECT_EQ(lines.Previous(), "line 9999");
  EXPECT_EQ(lines.Previous(), "line 9998");
  EXPECT_EQ(file.reads, 1);
}

TEST(BackwardLines, OverlongLinesAreSkippedAndCounted) {
  const std::string huge(TBackwardLines::kMaxLineBytes + 10, 'x');
  const std::string text = "before\n" + huge + "\nafter\n" + huge;  // and an overlong tail
  TTextFile file(text);
  TBackwardLines lines(file, text.size(), 64 * 1024);
  EXPECT_EQ(AllLines(lines), (std::vector<std::string>{"after", "before"}));
  EXPECT_EQ(lines.TooLong(), 1);
  EXPECT_TRUE(lines.EndsIncomplete());
}

TEST(BackwardLines, AReadErrorEndsTheLines) {
  const std::string text = "a\nb\nc\n";
  TTextFile file(text);
  file.fail_below = 2;
  TBackwardLines lines(file, text.size(), 2);
  EXPECT_EQ(AllLines(lines), (std::vector<std::string>{"c"}));
  EXPECT_TRUE(lines.ReadFailed());
}

TEST(BackwardLines, AFileThatShrankWhileReadEndsTheLines) {
  TTextFile file("a\n");
  TBackwardLines lines(file, 100, 10);  // the size seen before a truncation
  EXPECT_FALSE(lines.Previous());
  EXPECT_TRUE(lines.ReadFailed());
}

}  // namespace
