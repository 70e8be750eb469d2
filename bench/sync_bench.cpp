// pelm --sync beside its floors, in the same run:
//   quiet       a sync of 10,000 events and 10,000 cards, each a file of its
//               folder, with nothing changed on either side, beside the
//               least a sync can do to know that: raw SQLite reading every
//               row of the sync's tables of both files, and a listing of
//               both folders with an lstat of every file (the target is at
//               most 2 times the floor)
//   first sync  a folder of 100,000 events, one a file, synced into an
//               empty data directory, beside pelm --import of one file of
//               the same 100,000 events (the target is at most 1.5 times)
// Processor time, the best of the runs; the bytes the quiet sync writes too
// (none is the rule).
//
//   sync_bench [quiet] [first]
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench_data.h"
#include "bench_run.h"
#include "bench_words.h"
#include "exchange/exchange.h"
#include "model/card_rules.h"
#include "model/dates.h"
#include "model/entry_rules.h"
#include "model/text.h"
#include "platform/clock.h"
#include "store/schema.h"
#include "sync/sync.h"

namespace fs = std::filesystem;
using namespace pelm;
using bench::Any;
using bench::kLast;
using bench::kWords;

namespace {

constexpr int kQuietRows = 10'000;
constexpr int kFirstRows = 100'000;
constexpr int kRuns = 3;
const platform::DateTime kToday{2026, 12, 22, 9, 0, 0};
const fs::path kCache = bench::CacheDir("pelm-bench-sync");

// ---- The quiet sync ----------------------------------------------------------------

store::AppointmentRecord Event(std::mt19937& rng) {
  store::AppointmentRecord r;
  r.DATE = SerialOf(2026, 1, 1) + static_cast<std::int32_t>(rng() % 1000);
  const int hour = static_cast<int>(rng() % 12) + 8;
  r.TIME = hour * 3600 + static_cast<int>(rng() % 4) * 15;
  r.DURATION = static_cast<std::int32_t>((rng() % 3) * 3600 + 30);
  r.LEAD = r.DATE;
  r.EVENT = Pad(std::string(Any(rng, kWords)) + " with " + Any(rng, kLast), 50);
  return r;
}

sync::Request Folders(const fs::path& dir, bool cards) {
  sync::Request r;
  r.calendar = {(dir / "calendar").string(), "--calendar-folder"};
  if (cards) r.contacts = {(dir / "contacts").string(), "--contacts-folder"};
  return r;
}

int Sync(const fs::path& dir, const sync::Request& request) {
  bench::InDirectory in(dir);
  platform::FixedClock clock(kToday);
  std::ostringstream err;
  const int status = sync::RunSync(request, clock, err);
  if (status != 0) std::fprintf(stderr, "%s", err.str().c_str());
  return status;
}

// Records made in pelm, synced once: every one has its file.
fs::path QuietWorld() {
  const fs::path dir = bench::Prepared(kCache / "quiet", [](engine::Isam& isam) {
    std::mt19937 rng(2022);
    for (int i = 0; i < kQuietRows; ++i) {
      store::AppointmentRecord r = Event(rng);
      CommitNewAppointment(isam, r);
      store::NameRecord card = bench::SampleCard(rng);
      CommitNewCard(isam, card);
    }
    isam.Commit();
  });
  if (!fs::exists(dir / "synced")) {
    fs::create_directories(dir / "calendar");
    fs::create_directories(dir / "contacts");
    if (Sync(dir, Folders(dir, true)) != 0) std::abort();
    std::ofstream(dir / "synced") << "";
  }
  return dir;
}

// The floor: the rows of the sync's tables read, and the folders listed
// with an lstat of each file.
void QuietFloor(const fs::path& dir) {
  long long seen = 0;
  for (const char* file : {store::kCalendarFile, store::kNamesFile}) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((dir / file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
    for (const char* table : {"SyncFolder", "SyncItem"}) {
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(db, (std::string("SELECT * FROM ") + table).c_str(), -1, &s, nullptr);
      while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
          seen += sqlite3_column_type(s, c) == SQLITE_TEXT ? sqlite3_column_bytes(s, c) : sqlite3_column_int(s, c);
        }
      }
      sqlite3_finalize(s);
    }
    sqlite3_close(db);
  }
  for (const char* folder : {"calendar", "contacts"}) {
    const int fd = ::open((dir / folder).c_str(), O_RDONLY | O_DIRECTORY);
    DIR* d = ::fdopendir(::dup(fd));
    while (const dirent* e = ::readdir(d)) {
      struct stat st;
      if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) seen += st.st_size;
    }
    ::closedir(d);
    ::close(fd);
  }
  if (seen == 0) std::abort();
}

void Quiet() {
  std::fprintf(stderr, "Preparing %d events and %d cards and their folders in %s (once) ...\n", kQuietRows,
               kQuietRows, kCache.c_str());
  const fs::path dir = QuietWorld();
  const sync::Request request = Folders(dir, true);
  bench::Written written;
  const bench::Paired t = bench::BestPaired(
      kRuns, [] {}, [&] { written = bench::WrittenBy([&] { Sync(dir, request); }); }, [&] { QuietFloor(dir); });
  bench::Report("sync, nothing changed (10,000 + 10,000)", t.pelm, t.floor);
  std::printf("%-48s      %10.0f bytes written\n", "", written.calls);
}

// ---- The first sync -------------------------------------------------------------------

std::string EventText(int n, std::mt19937& rng) {
  char start[32];
  const int month = static_cast<int>(rng() % 12) + 1, day = static_cast<int>(rng() % 28) + 1;
  std::snprintf(start, sizeof start, "2026%02d%02dT%02d%02d00", month, day, static_cast<int>(rng() % 12) + 8,
                static_cast<int>(rng() % 4) * 15);
  return "BEGIN:VEVENT\r\nUID:bench-" + std::to_string(n) + "@example.org\r\nDTSTAMP:20261201T100000Z\r\nDTSTART:" +
         start + "\r\nDURATION:PT1H\r\nSUMMARY:" + Any(rng, kWords) + " with " + Any(rng, kLast) +
         "\r\nLOCATION:Room " + std::to_string(rng() % 300) + "\r\nEND:VEVENT\r\n";
}

// The folder of one file an event, and the one file of all of them.
fs::path FirstWorld() {
  const fs::path dir = kCache / "first";
  if (fs::exists(dir / "complete")) return dir;
  fs::remove_all(dir);
  fs::create_directories(dir / "calendar");
  const std::string begins = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
  std::ofstream all(dir / "all.ics", std::ios::binary);
  all << begins;
  std::mt19937 rng(1995);
  for (int n = 0; n < kFirstRows; ++n) {
    const std::string event = EventText(n, rng);
    all << event;
    std::ofstream(dir / "calendar" / ("bench-" + std::to_string(n) + ".ics"), std::ios::binary)
        << begins << event << "END:VCALENDAR\r\n";
  }
  all << "END:VCALENDAR\r\n";
  all.close();
  std::ofstream(dir / "complete") << "";
  return dir;
}

fs::path Fresh() {
  const fs::path dir = kCache / "work";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(PELM_SHIPPED_MANAGER, dir / "Manager.MDB");
  return dir;
}

void First() {
  std::fprintf(stderr, "Preparing a folder of %d events in %s (once) ...\n", kFirstRows, kCache.c_str());
  const fs::path source = FirstWorld();
  fs::path work;
  sync::Request request;
  request.calendar = {(source / "calendar").string(), "--calendar-folder"};
  const auto fresh = [&] {
    work = Fresh();
    // Each run's account is of its own data directory: a first sync.
  };
  const bench::Paired t = bench::BestPaired(
      kRuns, fresh, [&] { Sync(work, request); }, fresh,
      [&] {
        bench::InDirectory in(work);
        platform::FixedClock clock(kToday);
        exchange::Request import;
        import.file = source / "all.ics";
        std::ostringstream out, err;
        if (exchange::RunExchange(import, clock, out, err) != 0) std::abort();
      });
  bench::ReportAs("PELM", "first sync of 100,000 events, beside --import", t.pelm, t.floor);
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::Wanted(argc, argv, "quiet")) Quiet();
  if (bench::Wanted(argc, argv, "first")) First();
  return 0;
}
