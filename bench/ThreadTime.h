#pragma once

// Processor time spent by the calling thread, for benchmarks that time one call at a time
// without counting what other threads or processes spend meanwhile.

#include <time.h>

inline double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The processor time `work` takes on this thread.
template <typename TWork>
double InThisThread(TWork work) {
  const double start = ThreadSeconds();
  work();
  return ThreadSeconds() - start;
}
