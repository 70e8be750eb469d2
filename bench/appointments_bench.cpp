// The conflict check and the day view on a calendar of 1,000 and of
// 1,000,000 entries. Both seek the day on index "CalDate" and read only its
// entries, so the two table sizes should cost about the same.
//
// The measured day and the day after it hold the same 20 entries in both
// calendars; the other entries are spread over the rest of 1980-2100. The
// files are generated once into a cache directory (PELM_BENCH_CACHE, or
// pelm-bench-appointments under the temporary directory).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_data.h"

#include "appointments/conflicts.h"
#include "appointments/day_view.h"
#include "model/text.h"
#include "platform/clock.h"
#include "platform/headless_console.h"
#include "shell/context.h"
#include "store/schema.h"

namespace fs = std::filesystem;
using namespace pelm;

namespace {

constexpr DaySerial kDay = 17000;  // 17 July 2026
constexpr int kEntriesOnTheDay = 20;

store::AppointmentRecord Entry(DaySerial date, int hour, int minute, int n) {
  store::AppointmentRecord a;
  a.DATE = date;
  a.TIME = hour * 3600 + minute;
  a.DURATION = 30;
  a.LEAD = date;
  a.EVENT = Pad("Meeting number " + std::to_string(n), 50);
  return a;
}

fs::path Prepared(int count) {
  return bench::Prepared(bench::CacheDir("pelm-bench-appointments") / std::to_string(count),
                         [count](engine::Isam& isam) {
    for (DaySerial d : {kDay, kDay + 1})
      for (int i = 0; i < kEntriesOnTheDay; ++i)
        store::Insert(isam, store::kTimeChannel, Entry(d, 8 + i / 2, (i % 2) * 30, i));
    for (int i = kEntriesOnTheDay * 2; i < count; ++i) {
      DaySerial d = 1 + static_cast<DaySerial>((static_cast<long long>(i) * 7919) % 44195);
      if (d == kDay || d == kDay + 1) d += 2;
      store::Insert(isam, store::kTimeChannel, Entry(d, i % 24, i % 60, i));
      isam.CommitIfDue();
    }
  });
}

// The program's context over the prepared calendar, opened as at start-up.
struct Calendar {
  explicit Calendar(int count) : old(fs::current_path()) {
    fs::current_path(Prepared(count));
    ctx = std::make_unique<Context>(console, clock);
    if (!store::OpenDatabase(ctx->isam, ctx->GroupTable)) std::abort();
    ctx->SessionMode = " Add ";
  }
  ~Calendar() {
    ctx.reset();
    fs::current_path(old);
  }
  fs::path old;
  platform::HeadlessConsole console;
  platform::FixedClock clock{platform::DateTime{2026, 7, 17, 9, 0, 0}};
  std::unique_ptr<Context> ctx;
};

// A new entry late in the evening overlaps none of the day's 20 entries, so
// the check reads the whole day without stopping for a box.
void BM_CheckConflicts(benchmark::State& state) {
  Calendar cal(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int flag = CheckConflicts(*cal.ctx, kDay, 22 * 3600, 30);
    benchmark::DoNotOptimize(flag);
  }
  state.SetLabel(std::to_string(state.range(0)) + " entries");
}
BENCHMARK(BM_CheckConflicts)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// The day view of the day, F9 to the next day, Esc.
void BM_DayView(benchmark::State& state) {
  namespace k = platform::keys;
  Calendar cal(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DaySerial date = kDay;
    cal.console.Keys({k::F(9), k::Esc});
    DayView(*cal.ctx, date);
    if (date != kDay + 1) std::abort();
  }
  state.SetLabel(std::to_string(state.range(0)) + " entries");
}
BENCHMARK(BM_DayView)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
