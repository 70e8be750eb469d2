// Start-up to the first drawn screen (the banner, waiting for its key), with
// empty database files and with a Calendar.MDB of 1,000,000 appointments and
// a Names.MDB of 100,000 cards. The files are generated once into a cache
// directory (PELM_BENCH_CACHE, or pelm-bench-startup under the temporary
// directory). Besides the time, each case reports the peak resident memory
// of a fresh process that starts up once (rss_kb), so that the two cases
// show how much more memory large files cost.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/headless_console.h"
#include "shell/context.h"
#include "shell/startup.h"
#include "shell/text.h"
#include "store/schema.h"

namespace fs = std::filesystem;
using namespace pelm;

namespace {

constexpr int kAppointments = 1'000'000;
constexpr int kCards = 100'000;

fs::path CacheDir() {
  const char* dir = std::getenv("PELM_BENCH_CACHE");
  return dir ? fs::path(dir) : fs::temp_directory_path() / "pelm-bench-startup";
}

// Fills the directory's database through the engine, as the program would.
void Generate(const fs::path& dir, bool big) {
  fs::create_directories(dir);
  fs::copy_file(PELM_SHIPPED_MANAGER, dir / "Manager.MDB", fs::copy_options::overwrite_existing);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  {
    engine::Isam isam;
    store::GroupTable groups{};
    if (!store::OpenDatabase(isam, groups)) std::abort();
    if (big) {
      store::AppointmentRecord a;
      for (int i = 0; i < kAppointments; ++i) {
        a.DATE = 1 + (i * 7919) % 44195;
        a.TIME = ((i % 24) * 3600) + (i % 60);
        a.DURATION = 3600;
        a.LEAD = a.DATE;
        a.EVENT = Pad("Meeting number " + std::to_string(i), 50);
        store::Insert(isam, store::kTimeChannel, a);
        isam.CommitIfDue();
      }
      store::NameRecord n;
      for (int i = 0; i < kCards; ++i) {
        n.NAME = Pad("Person " + std::to_string((i * 7919) % kCards), 35);
        n.EXT = Pad("Sur" + std::to_string(i % 997), 10);
        n.ZIP = Pad(std::to_string(10000 + i % 89999), 9);
        n.GROUP = std::string(1, static_cast<char>('A' + i % 26));
        store::Insert(isam, store::kNamesChannel, n);
        isam.CommitIfDue();
      }
    }
  }
  fs::current_path(old);
  std::FILE* done = std::fopen((dir / "complete").c_str(), "w");
  if (done) std::fclose(done);
}

fs::path Prepared(bool big) {
  const fs::path dir = CacheDir() / (big ? "big" : "empty");
  if (!fs::exists(dir / "complete")) {
    fs::remove_all(dir);
    Generate(dir, big);
  }
  return dir;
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

// Peak resident memory of a fresh process that starts up once.
long PeakRssKb() {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    StartOnce();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    long kb = usage.ru_maxrss;
    if (write(fds[1], &kb, sizeof kb) != sizeof kb) _exit(1);
    _exit(0);
  }
  long kb = -1;
  if (read(fds[0], &kb, sizeof kb) != sizeof kb) kb = -1;
  close(fds[0]);
  close(fds[1]);
  waitpid(pid, nullptr, 0);
  return kb;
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

BENCHMARK_MAIN();
