#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "watch/BackwardLines.h"
#include "watch/ReadAt.h"
#include "watch/ReportLine.h"

// What a reader of a window (a trend) needs of a file's lines: those it rules out are passed over
// without being parsed (counted nowhere).
class TLineNeeds {
 public:
  // The arrival time from which lines are of no use, when there is one: a line whose
  // "received" is at or after it is passed over.
  virtual std::optional<int64_t> SkipFromMs() const = 0;
  // Whether `line`, not passed over by its time, is of no use by its text alone.
  virtual bool AddsNothing(std::string_view line) const = 0;

 protected:
  ~TLineNeeds() = default;
};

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

// Passes over the lines that `needs` rules out by their time (judged by their "received" alone,
// unparsed), jumping back over most of such a span at once: to a little short of where the
// file's bytes per millisecond put the span's start, with a read of about three lines. The rate
// is the one since the line drawn before (lines grow or shrink as a host's report changes),
// else since the newest line. When the line a jump lands on is older than the span, the span's
// start lies between it and where the jump began: one more jump goes where the two put it, but
// at least past the line after the one landed on. When that lands wrong too, or on a line
// without a time, lines may have been jumped over that are wanted: reading goes on from where
// it jumped, line by line, for the rest of the span.
class TPassOver {
 public:
  static constexpr uint64_t kLeastJump = 1024;  // shorter spans are read through
  static constexpr double kJumpMargin = 64;     // bytes, for lines a little longer than guessed

  // Used only when `needs` is given: a trend's reading.
  TPassOver(TReadAt& file, const TLineNeeds* needs) : file_(file), needs_(needs) {}

  // Whether to pass over `line`, the one `lines` returned last; `lines` may be put elsewhere.
  bool operator()(std::optional<TBackwardLines>& lines, std::string_view line, TLineTally& tally) {
    const bool landing = std::exchange(landing_, false);
    const std::optional<int64_t> from = needs_->SkipFromMs();
    if (!from) return false;
    const std::optional<int64_t> received_ms = PeekReceivedMs(line);
    if (landing && (!received_ms || *received_ms < *from)) {
      if (!(received_ms && JumpAgain(lines, line.size(), *received_ms, *from, tally))) {
        MoveTo(lines, tally, resume_at_, TBackwardLines::kFirstRead);
        read_through_ = true;
        read_through_ms_ = *from;
      }
      return true;  // this line is read again, in its turn
    }
    if (!received_ms) return false;
    Note(first_, lines->LineStart(), *received_ms);
    if (*received_ms < *from) return false;
    JumpBack(lines, line.size(), *received_ms, *from, tally);
    return true;
  }

  // After `line`, the one `lines` returned last, was drawn (it arrived at `received_ms`): when
  // the lines before it are passed over far back, jump there now, without reading them.
  void AfterDrawn(std::optional<TBackwardLines>& lines, std::string_view line, int64_t received_ms,
                  TLineTally& tally) {
    const uint64_t start = lines->LineStart();
    Note(first_, start, received_ms);
    const std::optional<int64_t> from = needs_->SkipFromMs();
    if (from && received_ms >= *from) JumpBack(lines, line.size(), received_ms, *from, tally);
    drawn_ = {true, start, received_ms};
  }

  // After `lines` ran out: true when that was a jump's reader (it landed before the file's
  // first line ended), and `lines` reads on from where it jumped.
  bool ReadOnAfterJump(std::optional<TBackwardLines>& lines, TLineTally& tally) {
    if (!std::exchange(landing_, false)) return false;
    MoveTo(lines, tally, resume_at_, TBackwardLines::kFirstRead);
    const std::optional<int64_t> from = needs_->SkipFromMs();
    read_through_ = from.has_value();
    read_through_ms_ = from.value_or(0);
    return true;
  }

 private:
  // A line's place and time of arrival.
  struct TMark {
    bool Known = false;
    uint64_t Start = 0;
    int64_t Ms = 0;
  };

  static void Note(TMark& mark, uint64_t start, int64_t ms) {
    if (!mark.Known) mark = {true, start, ms};
  }

  // Bytes per millisecond from the line at `start` to the newer `mark`, or nothing when that
  // says nothing (too close, or no later in time).
  static std::optional<double> RateTo(const TMark& mark, uint64_t start, int64_t ms) {
    if (!mark.Known || mark.Ms <= ms || mark.Start < start + kLeastJump) return std::nullopt;
    return static_cast<double>(mark.Start - start) / static_cast<double>(mark.Ms - ms);
  }

  // Jumps from the line at `start` over the span after `from_ms`, unless the span was read
  // line by line already after a jump too far.
  void JumpBack(std::optional<TBackwardLines>& lines, size_t line_bytes, int64_t received_ms,
                int64_t from_ms, TLineTally& tally) {
    if (read_through_ && read_through_ms_ == from_ms) return;
    const uint64_t start = lines->LineStart();
    std::optional<double> rate = RateTo(drawn_, start, received_ms);
    if (!rate) rate = RateTo(first_, start, received_ms);
    if (!rate) return;
    const double span = static_cast<double>(received_ms - from_ms) * *rate;
    const std::optional<uint64_t> target = JumpTarget(start, span, line_bytes);
    if (!target) return;
    resume_at_ = start;
    resume_ms_ = received_ms;
    retried_ = false;
    MoveTo(lines, tally, *target, JumpRead(line_bytes));
    landing_ = true;
  }

  // After a jump landed on a line older than the span (at `start`, arrived at `received_ms`):
  // the span's start lies between that line and where the jump began; jumps there, once.
  bool JumpAgain(std::optional<TBackwardLines>& lines, size_t line_bytes, int64_t received_ms,
                 int64_t from_ms, TLineTally& tally) {
    if (std::exchange(retried_, true)) return false;
    const uint64_t start = lines->LineStart();
    if (resume_at_ <= start || resume_ms_ <= received_ms) return false;
    const double rate =
        static_cast<double>(resume_at_ - start) / static_cast<double>(resume_ms_ - received_ms);
    const double span = static_cast<double>(resume_ms_ - from_ms) * rate;
    const std::optional<uint64_t> target = JumpTarget(resume_at_, span, line_bytes);
    // Mostly a jump lands just one line too far: on the span's newest older line itself. So
    // this one lands at least on the line after the one landed on, and that line tells.
    const auto past_next = static_cast<uint64_t>(
        static_cast<double>(start) + 2.0 * static_cast<double>(line_bytes + 1) + kJumpMargin);
    if (!target) return false;
    const uint64_t end = std::max(*target, past_next);
    if (end >= resume_at_) return false;
    MoveTo(lines, tally, end, JumpRead(line_bytes));
    landing_ = true;
    return true;
  }

  // Where a jump back from `resume` over `span` bytes (its lines `line_bytes` long) ends its
  // read: two lines and a little past the span's predicted start, so that the line it lands on
  // is still passed over and the one before it, the newest older line, is in the same read.
  // Nothing when that is no jump worth the read, or would go before the file.
  static std::optional<uint64_t> JumpTarget(uint64_t resume, double span, size_t line_bytes) {
    const double jump = span - 2.0 * static_cast<double>(line_bytes + 1) - kJumpMargin;
    if (!(jump >= static_cast<double>(kLeastJump)) || jump >= static_cast<double>(resume)) {
      return std::nullopt;
    }
    return resume - static_cast<uint64_t>(jump);
  }

  // A jump's read: the two lines it lands on, the line before them, and the margin.
  static size_t JumpRead(size_t line_bytes) {
    return std::min<size_t>(3 * (line_bytes + 1) + 2 * kJumpMargin, TBackwardLines::kInlineBytes);
  }

  void MoveTo(std::optional<TBackwardLines>& lines, TLineTally& tally, uint64_t end,
              size_t first_read) {
    tally.Add(*lines);
    lines.emplace(file_, end, first_read);
  }

  TReadAt& file_;
  const TLineNeeds* needs_;
  TMark first_;             // the newest line with a time
  TMark drawn_;             // the line drawn last
  uint64_t resume_at_ = 0;  // where the last jump began, and when that line arrived
  int64_t resume_ms_ = 0;
  bool landing_ = false;
  bool retried_ = false;       // the last jump was tried again already
  bool read_through_ = false;  // the span read line by line after a jump too far
  int64_t read_through_ms_ = 0;
};
