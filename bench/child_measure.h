// Measuring one leg of a benchmark in a child process of its own: the leg
// reports the processor time of the work it measured through a pipe, and
// its peak resident size comes from wait4, so legs never share a heap.
#pragma once

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <vector>

namespace bench {

// Processor time of this process so far.
inline double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Keeps this process, and the children it starts from now on, on the
// processor it runs on. The processors of a virtual machine are not equal:
// one that shares its core with a busy neighbour outside runs everything at
// up to half speed, and the two sides of a ratio measured on different
// processors would swing by that much.
inline void HoldToThisProcessor() {
  const int cpu = sched_getcpu();
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

struct ChildFigures {
  double Seconds = -1;  // -1 when the leg failed
  long PeakKB = 0;
};

// Runs leg in a child; leg answers the seconds its measured work took. A
// leg that throws or exits with a failure gives Seconds -1.
template <class Leg>
ChildFigures MeasureInChild(Leg leg) {
  std::fflush(nullptr);
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    double seconds = 0;
    try {
      seconds = leg();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "the measured leg failed: %s\n", error.what());
      _exit(6);
    }
    if (write(channel[1], &seconds, sizeof seconds) != sizeof seconds) _exit(7);
    std::fflush(nullptr);
    _exit(0);
  }
  close(channel[1]);
  double seconds = -1;
  if (read(channel[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
  close(channel[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  ChildFigures figures;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return figures;
  figures.Seconds = seconds;
  figures.PeakKB = usage.ru_maxrss;
  return figures;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace bench
