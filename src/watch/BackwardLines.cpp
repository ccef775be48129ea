#include "watch/BackwardLines.h"

#include <algorithm>
#include <cstring>

// inline_ is left uninitialised on purpose: every byte of it is read into before it is used.
// cppcheck-suppress uninitMemberVar
TBackwardLines::TBackwardLines(TReadAt& file, uint64_t size, size_t first_read)
    : file_(file),
      size_(size),
      next_read_(std::clamp<size_t>(first_read, 1, kLargestRead)),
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
    line_start_ = start;
    std::string_view line(Data() + data_at_ + (start - buffer_start_), end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }
  done_ = true;
  return std::nullopt;
}

// The last line break in [0, end), loading blocks as needed; the buffer keeps [break, end).
std::optional<uint64_t> TBackwardLines::FindNewlineBefore(uint64_t end) {
  uint64_t search_end = end;
  for (;;) {
    const char* data = Data() + data_at_;
    const void* at = memrchr(data, '\n', static_cast<size_t>(search_end - buffer_start_));
    if (at != nullptr) return buffer_start_ + (static_cast<const char*>(at) - data);
    if (buffer_start_ == 0) return std::nullopt;
    search_end = buffer_start_;
    if (!LoadBlockBefore(end)) {
      read_failed_ = true;
      return std::nullopt;
    }
  }
}

// Reads the bytes before buffer_start_ into the room in front of the buffer's data. What lies
// at or after `keep_end` (lines already returned) may go to make room. A line that outgrows
// kMaxLineBytes is dropped whole.
bool TBackwardLines::LoadBlockBefore(uint64_t keep_end) {
  const size_t count = static_cast<size_t>(std::min<uint64_t>(next_read_, buffer_start_));
  const uint64_t buffer_end = buffer_start_ + (capacity_ - data_at_);
  size_t kept = static_cast<size_t>(std::min(keep_end, buffer_end) - buffer_start_);
  if (dropping_ || kept > kMaxLineBytes) {
    dropping_ = true;
    kept = 0;
  }
  if (data_at_ < count) MakeRoom(count, kept);
  const uint64_t start = buffer_start_ - count;
  char* into = Data() + data_at_ - count;
  for (size_t done = 0; done < count;) {
    const int64_t got = file_.ReadAt(start + done, into + done, count - done);
    if (got <= 0) return false;  // an error, or the file shrank under us (truncated)
    done += static_cast<size_t>(got);
  }
  data_at_ -= count;
  buffer_start_ = start;
  next_read_ = std::min(next_read_ * 2, kLargestRead);
  return true;
}

// Keeps the first `kept` bytes of the data at the buffer's end, with `count` bytes of room in
// front of them: in place when the buffer is large enough, else in one twice as large.
void TBackwardLines::MakeRoom(size_t count, size_t kept) {
  const size_t need = count + kept;
  if (need > capacity_) {
    const size_t capacity = std::max(need, capacity_ * 2);
    auto larger = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(larger.get() + capacity - kept, Data() + data_at_, kept);
    heap_ = std::move(larger);
    capacity_ = capacity;
  } else {
    std::memmove(Data() + capacity_ - kept, Data() + data_at_, kept);
  }
  data_at_ = capacity_ - kept;
}
