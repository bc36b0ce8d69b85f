#pragma once
// The processor time a piece of work takes on the calling thread. A bound on how long a reading
// takes is a bound on its work: the time between its start and its end on the clock also counts
// the time other processes of a busy machine had the processor, which has nothing to do with it.
#include <time.h>

#include <functional>

namespace quorvane::testing {

// Seconds of processor time the calling thread spent in f.
inline double ThreadCPUSeconds(const std::function<void()>& f) {
  auto now = [] {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  };
  const double start = now();
  f();
  return now() - start;
}

}  // namespace quorvane::testing
