#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "watch/BackwardLines.h"
#include "watch/ReadAt.h"
#include "watch/ReportLine.h"

// When given: the arrival time from which lines are of no use to the reader; a line whose
// "received" is at or after it is passed over without being parsed (counted nowhere).
using TSkipFrom = std::function<std::optional<int64_t>()>;

// What the readers of one file passed over, summed over every reader a jump made.
struct TLineTally {
  int64_t TooLong = 0;
  bool Incomplete = false;  // the file's end only: a reader placed by a jump ends mid-line
  bool ReadFailed = false;
  bool First = true;

  void Add(const TBackwardLines& lines) {
    TooLong += lines.TooLong();
    Incomplete = Incomplete || (First && lines.EndsIncomplete());
    ReadFailed = ReadFailed || lines.ReadFailed();
    First = false;
  }
};

// Passes over the lines that `skip_from` rules out (judged by their "received" alone,
// unparsed), jumping back over most of such a span at once: to a little short of where the
// file's bytes per millisecond so far put the span's start, with a small read. When the line a
// jump lands on is not in the span (older, or without a time), lines may have been jumped over
// that are wanted: reading goes on from where it jumped, line by line, for the rest of the span.
class TPassOver {
 public:
  static constexpr uint64_t kLeastJump = 1024;  // shorter spans are read through
  static constexpr double kJumpMargin = 64;     // bytes, for lines a little longer than guessed

  TPassOver(TReadAt& file, const TSkipFrom& skip_from) : file_(file), skip_from_(skip_from) {}

  // Whether to pass over `line`, the one `lines` returned last; `lines` may be put elsewhere.
  bool operator()(std::optional<TBackwardLines>& lines, std::string_view line, TLineTally& tally) {
    const bool landing = std::exchange(landing_, false);
    const std::optional<int64_t> from = skip_from_ ? skip_from_() : std::nullopt;
    if (!from) return false;
    const std::optional<int64_t> received_ms = PeekReceivedMs(line);
    if (landing && (!received_ms || *received_ms < *from)) {
      MoveTo(lines, tally, resume_at_, TBackwardLines::kFirstRead);
      read_through_ = true;
      read_through_ms_ = *from;
      return true;  // this line is read again, in its turn
    }
    if (!received_ms) return false;
    Note(lines->LineStart(), *received_ms);
    if (*received_ms < *from) return false;
    JumpBack(lines, line.size(), *received_ms, *from, tally);
    return true;
  }

  // After `line`, the one `lines` returned last, was drawn (it arrived at `received_ms`): when
  // the lines before it are passed over far back, jump there now, without reading them.
  void AfterDrawn(std::optional<TBackwardLines>& lines, std::string_view line, int64_t received_ms,
                  TLineTally& tally) {
    Note(lines->LineStart(), received_ms);
    const std::optional<int64_t> from = skip_from_ ? skip_from_() : std::nullopt;
    if (from && received_ms >= *from) JumpBack(lines, line.size(), received_ms, *from, tally);
  }

  // After `lines` ran out: true when that was a jump's reader (it landed before the file's
  // first line ended), and `lines` reads on from where it jumped.
  bool ReadOnAfterJump(std::optional<TBackwardLines>& lines, TLineTally& tally) {
    if (!std::exchange(landing_, false)) return false;
    MoveTo(lines, tally, resume_at_, TBackwardLines::kFirstRead);
    const std::optional<int64_t> from = skip_from_();
    read_through_ = from.has_value();
    read_through_ms_ = from.value_or(0);
    return true;
  }

 private:
  void Note(uint64_t start, int64_t received_ms) {
    if (has_first_) return;
    has_first_ = true;
    first_start_ = start;
    first_ms_ = received_ms;
  }

  // Jumps from the line at `start` over the span after `from_ms`, unless the span was read
  // line by line already after a jump too far.
  void JumpBack(std::optional<TBackwardLines>& lines, size_t line_bytes, int64_t received_ms,
                int64_t from_ms, TLineTally& tally) {
    if (read_through_ && read_through_ms_ == from_ms) return;
    const uint64_t start = lines->LineStart();
    const std::optional<uint64_t> target = JumpTarget(start, line_bytes, received_ms, from_ms);
    if (!target) return;
    resume_at_ = start;
    MoveTo(lines, tally, *target, JumpRead(line_bytes));
    landing_ = true;
  }

  // Where a jump back from the line at `start` (`line_bytes` long, arrived at `received_ms`)
  // ends its read: two lines and a little past where the file's bytes per millisecond so far
  // put the first line at or after `from_ms`, so that the line it lands on is still passed over
  // and the one before it, the newest older line, is in the same read.
  std::optional<uint64_t> JumpTarget(uint64_t start, size_t line_bytes, int64_t received_ms,
                                     int64_t from_ms) const {
    if (!has_first_ || first_ms_ <= received_ms || first_start_ <= start) return std::nullopt;
    const double bytes_per_ms =
        static_cast<double>(first_start_ - start) / static_cast<double>(first_ms_ - received_ms);
    const double jump = static_cast<double>(received_ms - from_ms) * bytes_per_ms -
                        2.0 * static_cast<double>(line_bytes + 1) - kJumpMargin;
    if (!(jump >= static_cast<double>(kLeastJump)) || jump >= static_cast<double>(start)) {
      return std::nullopt;
    }
    return start - static_cast<uint64_t>(jump);
  }

  // A jump's read: the two lines it lands on, the line before them, and the margin.
  static size_t JumpRead(size_t line_bytes) {
    return std::min<size_t>(3 * (line_bytes + 1) + 2 * kJumpMargin, TBackwardLines::kFirstRead);
  }

  void MoveTo(std::optional<TBackwardLines>& lines, TLineTally& tally, uint64_t end,
              size_t first_read) {
    tally.Add(*lines);
    lines.emplace(file_, end, first_read);
  }

  TReadAt& file_;
  const TSkipFrom& skip_from_;
  bool has_first_ = false;  // the newest line with a time: where it starts, when it arrived
  uint64_t first_start_ = 0;
  int64_t first_ms_ = 0;
  uint64_t resume_at_ = 0;
  bool landing_ = false;
  bool read_through_ = false;  // the span read line by line after a jump too far
  int64_t read_through_ms_ = 0;
};
