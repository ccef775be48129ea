#include "watch/BackwardLines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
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
  void Truncate(size_t size) { text_.resize(size); }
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
  const std::string longest(TBackwardLines::kMaxLineBytes, 'y');
  const std::string text = "before\n" + huge + "\n" + longest + "\nafter\n" + huge;
  for (size_t first_read : {TBackwardLines::kFirstRead, TBackwardLines::kLargestRead}) {
    TTextFile file(text);
    TBackwardLines lines(file, text.size(), first_read);
    EXPECT_EQ(AllLines(lines), (std::vector<std::string>{"after", longest, "before"}));
    EXPECT_EQ(lines.TooLong(), 1);
    EXPECT_TRUE(lines.EndsIncomplete());
  }
}

// Lines of `step`-growing lengths up to `longest`, newest last, and the same last first.
std::pair<std::string, std::vector<std::string>> GrowingLines(size_t longest, size_t step) {
  std::string text;
  std::vector<std::string> last_first;
  for (size_t length = 0; length <= longest; length += step) {
    const std::string line(length, static_cast<char>('a' + length % 26));
    text += line + "\n";
    last_first.insert(last_first.begin(), line);
  }
  return {text, last_first};
}

// Every split of short lines between reads (each first read size from 1 byte to more than the
// file), and of lines up to 3 KB over a file of several first reads (the buffer making room
// in place and growing), with and without a line still being written at the end.
TEST(BackwardLines, LinesAcrossEveryReadEdge) {
  struct TCase {
    std::pair<std::string, std::vector<std::string>> Lines;
    std::vector<size_t> FirstReads;
  };
  std::vector<size_t> every;
  for (size_t n = 1; n <= 200; ++n) every.push_back(n);
  const TCase cases[] = {
      {GrowingLines(40, 3), every},
      {GrowingLines(3000, 97), {1, 7, 100, 1000, 4095, 4096, 4097, 10000, 65536}},
  };
  for (const TCase& c : cases) {
    const auto& [text, expected] = c.Lines;
    for (const std::string tail : {"", "{\"time\":"}) {
      const std::string file_text = text + tail;
      for (size_t first_read : c.FirstReads) {
        SCOPED_TRACE(testing::Message() << "first read " << first_read << ", tail " << tail);
        TTextFile file(file_text);
        TBackwardLines lines(file, file_text.size(), first_read);
        EXPECT_EQ(AllLines(lines), expected);
        EXPECT_EQ(lines.EndsIncomplete(), !tail.empty());
        EXPECT_FALSE(lines.ReadFailed());
      }
    }
  }
}

// A line longer than the first read makes the reads grow: a few reads, not one per 1 KB.
TEST(BackwardLines, ALineLongerThanTheFirstReadGrowsTheReads) {
  const std::string newest(200'000, 'n');
  const std::string text = "old\n" + std::string(5000, 'm') + "\n" + newest + "\n";
  TTextFile file(text);
  TBackwardLines lines(file, text.size());
  EXPECT_EQ(lines.Previous(), newest);
  EXPECT_LE(file.reads, 9);  // 1, 2, 4, 8, 16, 32, 64, 64 and 64 KB
  EXPECT_EQ(lines.Previous(), std::string(5000, 'm'));
  EXPECT_EQ(lines.Previous(), "old");
  EXPECT_FALSE(lines.Previous());
}

TEST(BackwardLines, LineBreaks) {
  struct TCase {
    std::string Text;
    std::vector<std::string> Lines;
    bool Incomplete;
  };
  const TCase cases[] = {
      {"one\r\ntwo\r\n", {"two", "one"}, false},  // CR LF: the CR is no part of the line
      {"a\rb\n\r\n", {"", "a\rb"}, false},        // a CR inside a line stays
      {"one\r\ntwo\r", {"one"}, true},            // CR without LF: still being written
      {"\n\n", {"", ""}, false},                  // empty lines
      {"no break at all", {}, true},
      {"", {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    for (size_t first_read : {size_t{1}, size_t{3}, TBackwardLines::kFirstRead}) {
      TTextFile file(c.Text);
      TBackwardLines lines(file, c.Text.size(), first_read);
      EXPECT_EQ(AllLines(lines), c.Lines);
      EXPECT_EQ(lines.EndsIncomplete(), c.Incomplete);
    }
  }
}

// A file cut short after the first read (copytruncate by logrotate): the lines already given
// are whole, and then the reading stops with an error instead of returning other bytes.
TEST(BackwardLines, AFileTruncatedWhileRead) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\n";
  TTextFile file(text);
  TBackwardLines lines(file, text.size());
  EXPECT_EQ(lines.Previous(), "line 999");
  file.Truncate(10);
  std::vector<std::string> rest = AllLines(lines);
  ASSERT_FALSE(rest.empty());
  for (size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(rest[i], "line " + std::to_string(998 - i));
  EXPECT_TRUE(lines.ReadFailed());
}

TEST(BackwardLines, AReadErrorEndsTheLines) {
  // Reads of 2, then 4 bytes: [6, 8), [2, 6), then [0, 2) fails.
  const std::string text = "a\nb\nc\nd\n";
  TTextFile file(text);
  file.fail_below = 2;
  TBackwardLines lines(file, text.size(), 2);
  EXPECT_EQ(AllLines(lines), (std::vector<std::string>{"d", "c"}));
  EXPECT_TRUE(lines.ReadFailed());
}

TEST(BackwardLines, AFileThatShrankWhileReadEndsTheLines) {
  TTextFile file("a\n");
  TBackwardLines lines(file, 100, 10);  // the size seen before a truncation
  EXPECT_FALSE(lines.Previous());
  EXPECT_TRUE(lines.ReadFailed());
}

}  // namespace
