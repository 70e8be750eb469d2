// The harness of the benchmarks that run a piece of the program beside its
// floor (the plainest raw SQL or code for the same rows) in the same run:
// processor time, the best of several paired runs, the bytes written, and
// one printed line per comparison with the ratio.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench_data.h"
#include "platform/clock.h"
#include "platform/headless_console.h"
#include "shell/context.h"
#include "store/schema.h"

namespace pelm::bench {

// A console whose looks at the keyboard see no key, so that bulk work runs
// through and the scripted keys are left for the prompts.
class QuietConsole : public platform::HeadlessConsole {
 protected:
  std::optional<platform::Key> TryReadKey() override { return std::nullopt; }
};

// The processor time `work` takes, in milliseconds: on a shared machine it
// varies far less than the time on the clock, and the work is one thread
// that waits for nothing but the disk.
inline double Millis(const std::function<void()>& work) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  };
  const double start = now();
  work();
  return now() - start;
}

// The best of `runs` of `work`, each after `prepare` (not timed).
inline double Best(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    prepare();
    best = std::min(best, Millis(work));
  }
  return best;
}

// PELM and its floor run in turns, `runs` times each, each run after its
// own preparation (not timed); the best of each.
struct Paired {
  double pelm = 1e300, floor = 1e300;
};
inline Paired BestPaired(int runs, const std::function<void()>& prepare_pelm, const std::function<void()>& pelm,
                         const std::function<void()>& prepare_floor, const std::function<void()>& floor) {
  Paired best;
  for (int i = 0; i < runs; ++i) {
    prepare_pelm();
    best.pelm = std::min(best.pelm, Millis(pelm));
    prepare_floor();
    best.floor = std::min(best.floor, Millis(floor));
  }
  return best;
}
inline Paired BestPaired(int runs, const std::function<void()>& prepare, const std::function<void()>& pelm,
                         const std::function<void()>& floor) {
  return BestPaired(runs, prepare, pelm, prepare, floor);
}

// Whether the benchmark `name` is to run: it is named on the command line,
// or nothing is.
inline bool Wanted(int argc, char** argv, const char* name) {
  if (argc <= 1) return true;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == name) return true;
  }
  return false;
}

// One line: `what`, the time (or size) of the way named `label` (four
// letters) beside the floor's, and their ratio.
inline void ReportAs(const char* label, const char* what, double value, double floor, const char* unit = "ms") {
  std::printf("%-48s %-4s %10.1f %s   floor %10.1f %s   ratio %5.2f\n", what, label, value, unit, floor, unit,
              value / floor);
  std::fflush(stdout);
}

inline void Report(const char* what, double pelm, double floor, const char* unit = "ms") {
  ReportAs("PELM", what, pelm, floor, unit);
}

// What this process has written so far (/proc/self/io): `write_bytes`,
// the bytes sent to the disk, and `wchar`, the bytes handed to write().
struct Written {
  double disk = 0, calls = 0;
};
inline Written WrittenSoFar() {
  Written w;
  if (std::FILE* f = std::fopen("/proc/self/io", "r")) {
    char line[128];
    long long v = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
      if (std::sscanf(line, "write_bytes: %lld", &v) == 1) w.disk = static_cast<double>(v);
      if (std::sscanf(line, "wchar: %lld", &v) == 1) w.calls = static_cast<double>(v);
    }
    std::fclose(f);
  }
  return w;
}
inline Written WrittenBy(const std::function<void()>& work) {
  const Written before = WrittenSoFar();
  work();
  const Written after = WrittenSoFar();
  return {after.disk - before.disk, after.calls - before.calls};
}

// Runs `screen` in `dir` on a program context opened as at start-up, with
// the keys `keys` puts into the script.
inline void OnScreen(const std::filesystem::path& dir, const std::function<void(QuietConsole&)>& keys,
                     const std::function<void(Context&)>& screen) {
  InDirectory in(dir);
  QuietConsole console;
  platform::FixedClock clock{platform::DateTime{2026, 7, 17, 9, 0, 0}};
  Context ctx(console, clock);
  if (!store::OpenDatabase(ctx.isam, ctx.GroupTable)) std::abort();
  keys(console);
  screen(ctx);
}

}  // namespace pelm::bench
