// Start-up to the first drawn screen (the banner, waiting for its key), with
// empty database files and with a Calendar.MDB of 1,000,000 appointments and
// a Names.MDB of 100,000 cards, generated once into the benchmarks' cache.
// Besides the time, each case reports the peak resident memory of a fresh
// process that starts up once (rss_kb), so that the two cases show how much
// more memory large files cost.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_data.h"
#include "model/text.h"
#include "platform/clock.h"
#include "platform/headless_console.h"
#include "shell/context.h"
#include "app/startup.h"
#include "store/schema.h"

namespace fs = std::filesystem;
using namespace pelm;

namespace {

constexpr int kAppointments = 1'000'000;
constexpr int kCards = 100'000;

// Fills the database as the program would, through the engine.
void Fill(engine::Isam& isam) {
  store::AppointmentRecord a;
  for (int i = 0; i < kAppointments; ++i) {
    a.DATE = 1 + static_cast<int>((static_cast<long long>(i) * 7919) % 44195);
    a.TIME = ((i % 24) * 3600) + (i % 60);
    a.DURATION = 3600;
    a.LEAD = a.DATE;
    a.EVENT = Pad("Meeting number " + std::to_string(i), 50);
    store::Insert(isam, store::kTimeChannel, a);
    isam.CommitIfDue();
  }
  store::NameRecord n;
  for (int i = 0; i < kCards; ++i) {
    n.NAME = Pad("Person " + std::to_string((static_cast<long long>(i) * 7919) % kCards), 35);
    n.EXT = Pad("Sur" + std::to_string(i % 997), 10);
    n.ZIP = Pad(std::to_string(10000 + i % 89999), 9);
    n.GROUP = std::string(1, static_cast<char>('A' + i % 26));
    store::Insert(isam, store::kNamesChannel, n);
    isam.CommitIfDue();
  }
}

fs::path Prepared(bool big) {
  const fs::path cache = bench::CacheDir("pelm-bench-startup");
  return big ? bench::Prepared(cache / "big", Fill) : bench::Prepared(cache / "empty", [](engine::Isam&) {});
}

// Start-up of pelm without arguments, up to the banner's wait for a key.
void StartOnce() {
  platform::HeadlessConsole console;
  platform::SystemClock clock;
  Context ctx(console, clock);
  try {
    RunPelm(ctx, "");
  } catch (const platform::KeyScriptExhausted&) {
    // The banner is on the screen and the program waits for its key.
  }
}

constexpr const char* kChildFlag = "--start-once";

// The peak resident memory of this process's own image (VmHWM). getrusage's
// ru_maxrss would not do: it keeps the high-water mark of the image that
// ran before exec, which for a forked child is the whole benchmark.
long OwnPeakRssKb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  }
  std::fclose(f);
  return kb;
}

// Peak resident memory of a fresh process (this program run again with
// kChildFlag, so it inherits nothing of this one) that starts up once in the
// current directory.
long PeakRssKb() {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    execl("/proc/self/exe", "startup_bench", kChildFlag, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char text[64] = {};
  ssize_t got = read(fds[0], text, sizeof text - 1);
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return got > 0 ? std::atol(text) : -1;
}

void BM_StartupToFirstScreen(benchmark::State& state) {
  const bool big = state.range(0) != 0;
  const fs::path dir = Prepared(big);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  for (auto _ : state) StartOnce();
  state.counters["rss_kb"] = static_cast<double>(PeakRssKb());
  fs::current_path(old);
  state.SetLabel(big ? "1,000,000 appointments, 100,000 cards" : "empty files");
}
BENCHMARK(BM_StartupToFirstScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == kChildFlag) {
    StartOnce();
    std::printf("%ld\n", OwnPeakRssKb());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
