#include "system/CloseDescriptors_linux.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

bool CloseRange(unsigned first, unsigned last) { return close_range(first, last, 0) == 0; }

}  // namespace

void CloseDescriptorsExcept(int keep, bool try_close_range) {
  const auto kept = static_cast<unsigned>(keep);
  if (try_close_range && (kept == 0 || CloseRange(0, kept - 1)) && CloseRange(kept + 1, ~0u)) {
    return;
  }
  // Without close_range (ENOSYS): no descriptor reaches the soft limit of RLIMIT_NOFILE, which
  // the kernel keeps at most at fs.nr_open (a million by default).
  struct rlimit limit {};
  const rlim_t end = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
  for (rlim_t fd = 0; fd < end; ++fd) {
    if (fd != kept) close(static_cast<int>(fd));
  }
}
