#include "watch/FileMap.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Where a copy in progress on this thread goes on when its pages are gone; null outside one.
thread_local sigjmp_buf* t_copy_failed = nullptr;
struct sigaction g_previous_bus {};

// SIGBUS is synchronous: it comes from the copy that touched the lost page, on its thread. One
// raised elsewhere is not the copy's: the earlier handler is put back and the faulting access
// runs again under it (by default, the process ends as it would have without this one).
void OnBusError(int /*signal*/, siginfo_t* /*info*/, void* /*context*/) {
  if (t_copy_failed != nullptr) siglongjmp(*t_copy_failed, 1);  // NOLINT(cert-err52-cpp)
  sigaction(SIGBUS, &g_previous_bus, nullptr);
}

// SA_NODEFER: leaving the handler by siglongjmp (without the signal mask saved, which would
// cost a system call per copy) must not leave SIGBUS blocked.
void CatchBusErrors() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previous_bus);
  });
}

}  // namespace

bool TFileMap::Map(int fd, uint64_t size) {
  Unmap();
  if (size == 0) return false;
  CatchBusErrors();
  void* data = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) return false;
  data_ = static_cast<const char*>(data);
  size_ = size;
  return true;
}

void TFileMap::Unmap() {
  if (data_ != nullptr) munmap(const_cast<char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

bool TFileMap::CopyOut(uint64_t offset, char* out, size_t size) const {
  sigjmp_buf copy_failed;
  if (sigsetjmp(copy_failed, 0) != 0) {  // NOLINT(cert-err52-cpp)
    t_copy_failed = nullptr;
    return false;
  }
  t_copy_failed = &copy_failed;
  // The compiler must not move the copy outside the span in which the handler may jump.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(out, data_ + offset, size);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_copy_failed = nullptr;
  return true;
}
