// The commands that print, run as whole processes as a shell runs them,
// each beside its floor (commands_floor: a process that runs the plainest
// SQL for the same rows and prints them), in the same run:
//
//   agenda   pelm --agenda on calendars of 1,000 and of 1,000,000 entries
//            holding the same entries around today (bench_calendars.h),
//            against one query for the rows of the three lists at
//            1,000,000; and the larger against the smaller, whose ratio
//            should stay near 1 (the lists are read through the indexes,
//            never the whole table);
//   search   pelm --search over 100,000 cards and 1,000,000 entries,
//            against one plain scan of the same columns of each file with
//            the same folding of case and accents in a user function.
//
// pelm is the commands' tool (tests/commands/commands_tool.cpp: pelm's
// command line and commands, with the clock set to the calendars' today).
// Each line is the best of several runs in turns, in the processor time of
// the process (user and system), its output thrown away. The files are
// made once under PELM_BENCH_CACHE (or the temporary directory).
//
//   commands_bench [agenda|search ...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_calendars.h"
#include "bench_data.h"
#include "bench_run.h"
#include "bench_words.h"
#include "platform/cp437.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace pelm;

namespace {

constexpr int kRuns = 7;
constexpr const char* kNow = "2026-07-17T09:00";  // kBenchToday, in the morning

// The processor time of a process running `words`, in milliseconds; its
// standard output goes to /dev/null. A process that fails ends the run.
double ProcessMillis(const std::vector<std::string>& words) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", words.front().c_str());
    std::exit(1);
  }
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The best of kRuns of each of `runs`, run in turns.
std::vector<double> BestInTurns(const std::vector<std::vector<std::string>>& runs) {
  std::vector<double> best(runs.size(), 1e300);
  for (int i = 0; i < kRuns; ++i) {
    for (std::size_t r = 0; r < runs.size(); ++r) best[r] = std::min(best[r], ProcessMillis(runs[r]));
  }
  return best;
}

std::vector<std::string> Pelm(const fs::path& dir, std::vector<std::string> options) {
  options.insert(options.begin(), {PELM_COMMANDS_TOOL, dir.string(), kNow});
  return options;
}

std::vector<std::string> Floor(const char* what, const fs::path& dir, const std::string& arg) {
  return {PELM_COMMANDS_FLOOR, what, dir.string(), arg};
}

void BenchAgenda() {
  const fs::path small = bench::TodayCalendar(1'000), large = bench::TodayCalendar(1'000'000);
  const std::vector<double> best = BestInTurns({Pelm(small, {"--agenda"}), Pelm(large, {"--agenda"}),
                                                Floor("agenda", large, std::to_string(bench::kBenchToday))});
  bench::Report("pelm --agenda, 1,000,000 entries", best[1], best[2]);
  std::printf("%-48s 1M   %10.1f ms   1k    %10.1f ms   ratio %5.2f\n", "pelm --agenda, 1,000,000 against 1,000",
              best[1], best[0], best[1] / best[0]);
}

// ---- The search ----------------------------------------------------------------------

// Surnames with accents and without, a twentieth of the cards and entries
// bearing one, so that the folding has letters to fold and the search finds
// a few thousand of each.
const char* const kAccented[] = {"Müller", "Crème", "Núñez", "Ærø", "MÜLLER", "Muller"};

fs::path SearchData() {
  return bench::Prepared(bench::CacheDir("pelm-bench-commands") / "search", [](engine::Isam& isam) {
    std::fprintf(stderr, "Generating 100,000 cards and 1,000,000 entries (once) ...\n");
    std::mt19937 rng(23);
    auto accented = [&] { return platform::Utf8ToCp437(bench::Any(rng, kAccented)); };
    for (int i = 0; i < 100'000; ++i) {
      store::NameRecord c = bench::SampleCard(rng);
      if (rng() % 20 == 0) c.NAME = Pad(std::string(bench::Any(rng, bench::kFirst)) + " " + accented(), 35);
      if (rng() % 4 == 0) c.COMMENT2 = Pad("Ask for " + std::string(bench::Any(rng, bench::kFirst)), 50);
      store::Insert(isam, store::kNamesChannel, c);
      isam.CommitIfDue();
    }
    for (int i = 0; i < 1'000'000; ++i) {
      store::AppointmentRecord e = bench::RandomEntry(rng);
      if (rng() % 20 == 0) e.EVENT = Pad(std::string(bench::Any(rng, bench::kWords)) + " with " + accented(), 50);
      if (rng() % 3 == 0) e.COMMENT1 = Pad("Bring the papers for " + std::string(bench::Any(rng, bench::kLast)), 50);
      store::Insert(isam, store::kTimeChannel, e);
      isam.CommitIfDue();
    }
  });
}

void BenchSearch() {
  const fs::path dir = SearchData();
  for (const char* text : {"muller", "zzz"}) {
    const std::vector<double> best = BestInTurns({Pelm(dir, {"--search", text}), Floor("search", dir, text)});
    const std::string what = std::string("pelm --search ") + text + ", 100,000 + 1,000,000";
    bench::Report(what.c_str(), best[0], best[1]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::Wanted(argc, argv, "agenda")) BenchAgenda();
  if (bench::Wanted(argc, argv, "search")) BenchSearch();
  return 0;
}
