// The calendars the benchmarks share: entries of every kind at random over
// 1980-2100, and the calendars around a fixed today that today's lists are
// measured on, generated once into the cache (bench_data.h).
#pragma once

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "bench_data.h"
#include "bench_words.h"
#include "model/dates.h"
#include "model/entry_rules.h"
#include "model/text.h"
#include "store/records.h"
#include "store/schema.h"

namespace pelm::bench {

// The day the calendars around today are made for: 17 July 2026.
inline constexpr DaySerial kBenchToday = 17000;

// Entries over 1980-2100: most ordinary, a twentieth each of kinds A, P, T
// and D.
inline store::AppointmentRecord RandomEntry(std::mt19937& rng) {
  store::AppointmentRecord r;
  r.DATE = 1 + static_cast<std::int32_t>(rng() % kLastDay);
  r.TIME = rng() % 4 == 0 ? 0 : static_cast<std::int32_t>((rng() % 24) * 3600 + rng() % 60);
  r.DURATION = static_cast<std::int32_t>((rng() % 3) * 3600 + (rng() % 4) * 15);
  const char kinds[] = {'A', 'P', 'T', 'D'};
  const unsigned kind = rng() % 20;
  r.MERIDIAN = std::string(1, kind < 4 ? kinds[kind] : ' ');
  r.LEAD = r.DATE - static_cast<std::int32_t>(rng() % 8);
  r.EVENT = Pad(std::string(Any(rng, kWords)) + " with " + Any(rng, kLast), 50);
  return r;
}

inline store::AppointmentRecord PlainEntry(DaySerial date, int time, const std::string& event, char kind = ' ',
                                           DaySerial lead = 0) {
  store::AppointmentRecord a;
  a.DATE = date;
  a.TIME = time;
  a.DURATION = 1800;
  a.MERIDIAN = std::string(1, kind);
  a.LEAD = lead ? lead : date;
  a.EVENT = Pad(event, 50);
  return a;
}

// A data directory whose calendar of `count` entries holds the same
// entries around kBenchToday whatever its size: 50 overdue to-do entries,
// 10 of today, 10 announced ahead within the lead limit and 20 later in
// the year that are not yet announced. The other entries lie before the
// to-do entries' days or after the year ahead, and are of no kind that
// today's lists take there.
inline std::filesystem::path TodayCalendar(int count) {
  return Prepared(CacheDir("pelm-bench-bulk") / ("today-" + std::to_string(count)), [count](engine::Isam& isam) {
    std::fprintf(stderr, "Generating a calendar of %d entries (once) ...\n", count);
    int made = 0;
    auto add = [&](const store::AppointmentRecord& a) {
      store::Insert(isam, store::kTimeChannel, a);
      isam.CommitIfDue();
      ++made;
    };
    const DaySerial today = kBenchToday;
    for (int i = 0; i < 50; ++i) add(PlainEntry(today - 1 - i * 3, 0, "Overdue task " + std::to_string(i), 'A'));
    for (int i = 0; i < 10; ++i) add(PlainEntry(today, (8 + i) * 3600, "Meeting " + std::to_string(i)));
    for (int i = 0; i < 10; ++i)
      add(PlainEntry(today + 5 + i * 30, 9 * 3600, "Announced " + std::to_string(i), ' ', today - 1));
    for (int i = 0; i < 20; ++i) add(PlainEntry(today + 3 + i * 17, 10 * 3600, "Later " + std::to_string(i)));
    std::mt19937 rng(2026);
    const DaySerial quiet_first = today - 200, quiet_last = today + kMaxLeadDays + 1;
    while (made < count) {
      store::AppointmentRecord a = RandomEntry(rng);
      if (a.DATE >= quiet_first && a.DATE <= quiet_last) continue;
      if (a.MERIDIAN == "A" && a.DATE < today) a.MERIDIAN = " ";
      add(a);
    }
  });
}

}  // namespace pelm::bench
