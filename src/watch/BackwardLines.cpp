#include "watch/BackwardLines.h"

#include <algorithm>

TBackwardLines::TBackwardLines(TReadAt& file, uint64_t size, size_t block_bytes)
    : file_(file),
      size_(size),
      block_bytes_(std::max<size_t>(block_bytes, 1)),
      buffer_start_(size) {}

std::optional<std::string_view> TBackwardLines::Previous() {
  if (!started_) {
    started_ = true;
    const std::optional<uint64_t> last_break = FindNewlineBefore(size_);
    if (!last_break) {
      incomplete_ = size_ > 0 && !read_failed_;
      done_ = true;
      return std::nullopt;
    }
    incomplete_ = *last_break + 1 < size_;
    cursor_ = *last_break;
    dropping_ = false;  // a long unfinished tail was dropped: it was no line to return anyway
  }
  while (!done_) {
    const uint64_t end = cursor_;
    const std::optional<uint64_t> previous_break = FindNewlineBefore(end);
    if (read_failed_) break;
    const uint64_t start = previous_break ? *previous_break + 1 : 0;
    if (previous_break) {
      cursor_ = *previous_break;
    } else {
      done_ = true;
    }
    if (dropping_ || end - start > kMaxLineBytes) {
      dropping_ = false;
      ++too_long_;
      continue;
    }
    return std::string_view(buffer_).substr(start - buffer_start_, end - start);
  }
  done_ = true;
  return std::nullopt;
}

// The last line break in [0, end), loading blocks as needed; the buffer keeps [break, end).
std::optional<uint64_t> TBackwardLines::FindNewlineBefore(uint64_t end) {
  uint64_t search_end = end;
  for (;;) {
    const std::string_view loaded(buffer_.data(), search_end - buffer_start_);
    const size_t at = loaded.rfind('\n');
    if (at != std::string_view::npos) return buffer_start_ + at;
    if (buffer_start_ == 0) return std::nullopt;
    search_end = buffer_start_;
    if (!LoadBlockBefore(end)) {
      read_failed_ = true;
      return std::nullopt;
    }
  }
}

// Puts the block before buffer_start_ in front of the buffer and drops what lies at or after
// `keep_end` (lines already returned). A line that outgrows kMaxLineBytes is dropped whole.
bool TBackwardLines::LoadBlockBefore(uint64_t keep_end) {
  const size_t count = static_cast<size_t>(std::min<uint64_t>(block_bytes_, buffer_start_));
  const uint64_t start = buffer_start_ - count;
  std::string block(count, '\0');
  for (size_t done = 0; done < count;) {
    const int64_t got = file_.ReadAt(start + done, block.data() + done, count - done);
    if (got <= 0) return false;  // an error, or the file shrank under us (truncated)
    done += static_cast<size_t>(got);
  }
  const uint64_t kept = std::min(keep_end, buffer_start_ + buffer_.size()) - buffer_start_;
  if (dropping_ || kept > kMaxLineBytes) {
    dropping_ = true;
    buffer_.clear();
  } else {
    buffer_.resize(static_cast<size_t>(kept));
  }
  buffer_.insert(0, block);
  buffer_start_ = start;
  return true;
}
