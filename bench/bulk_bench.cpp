// Bulk work on large files, each beside its floor - the plainest raw SQL for
// the same rows in one transaction on the same schema, in the same run -
// with their ratio:
//
//   archive   all 100,000 cards of Names.MDB into a new Archive.MDB (the
//             walk of the utilities menu), against one INSERT ... SELECT of
//             the cards and one of the rows of CopyOf that name their cards;
//   retrieve  all 100,000 archived cards into an empty Names.MDB, against
//             the same INSERT ... SELECT the other way and the rows of
//             CopyOf set to the new cards: from an archive of this version
//             (each copy has its row) and from one of an earlier version
//             (no rows: matched by NAME, and the rows made);
//   delete    the appointments of 1980-2019 of a calendar of 1,000,000
//             (ordinary, T and D entries deleted, to-do entries kept,
//             permanent ones moved a year), against one UPDATE and one
//             DELETE over the date range;
//   reports   the rolodex cards, the mailing labels, the alphabetized
//             listing and the dump of 100,000 cards to a printer that is
//             /dev/null, against one SELECT of every field in the report's
//             order whose rows are made cards and printed there with the
//             report's own layout of a card (the same lines, without the
//             engine);
//   today     "pelm V" up to its first screen (the to-do entries carried
//             forward, the first page of today's activities) on calendars
//             of 1,000 and of 1,000,000 entries holding the same 50 overdue
//             to-do entries and the same entries in the year around today
//             (the larger one's other entries lie outside it): the two
//             side by side, whose ratio should stay near 1.
//
// Each line is the best of several paired runs (PELM and floor in turns),
// in processor time. The files are made once under PELM_BENCH_CACHE (or
// the temporary directory) in pelm-bench-bulk, and copied for every run
// that changes them.
//
//   bulk_bench [archive|retrieve|delete|reports|today ...]
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/startup.h"
#include "appointments/delete_range.h"
#include "bench_data.h"
#include "bench_calendars.h"
#include "bench_words.h"
#include "bench_run.h"
#include "model/entry_rules.h"
#include "model/text.h"
#include "raw_sqlite.h"
#include "names/select_items.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "reports/name_reports.h"
#include "utilities/group_utilities.h"

namespace fs = std::filesystem;
using namespace pelm;
using bench::Raw;

namespace {

constexpr int kCards = 100'000;
constexpr int kEntries = 1'000'000;
constexpr int kRuns = 5;

fs::path BulkDir(const std::string& name) { return bench::CacheDir("pelm-bench-bulk") / name; }

// A copy of `from` at `to`, on the disk before the run that uses it: the
// first commit of the run would otherwise write out the whole copy, in
// the run's own time.
void CopyToDisk(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to);
  const int fd = ::open(to.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// A scratch directory holding the shipped Manager.MDB and copies of
// `files` from `from`.
fs::path Scratch(const char* name, const fs::path& from, const std::vector<const char*>& files) {
  const fs::path dir = BulkDir("work") / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(PELM_SHIPPED_MANAGER, dir / "Manager.MDB");
  for (const char* f : files) CopyToDisk(from / f, dir / f);
  return dir;
}

// ---- Generated data -----------------------------------------------------------

// Cards with names of their own (the walks then move every one), common
// surnames, a fifth without a surname key, groups A-Z and a-z.
store::NameRecord Card(std::mt19937& rng, int i) {
  store::NameRecord r = bench::SampleCard(rng);
  r.NAME = Pad(RTrim(r.NAME) + " " + std::to_string(i), 35);
  if (rng() % 3 == 0) r.BUSINESS = Blanks(45);
  if (rng() % 4 == 0) r.SUITE = Pad("Suite " + std::to_string(rng() % 900), 30);
  return r;
}

// A directory made once with `count` records of `make` on `channel`.
template <class Make>
fs::path Generated(const char* name, int channel, int count, unsigned seed, Make make) {
  return bench::Prepared(BulkDir(name), [&](engine::Isam& isam) {
    std::fprintf(stderr, "Generating %d records in %s (once) ...\n", count, name);
    std::mt19937 rng(seed);
    for (int i = 0; i < count; ++i) {
      store::Insert(isam, channel, make(rng, i));
      isam.CommitIfDue();
    }
  });
}

fs::path CardsDir() { return Generated("cards", store::kNamesChannel, kCards, 1992, Card); }

fs::path CalendarDir() {
  return Generated("calendar", store::kTimeChannel, kEntries, 1980,
                   [](std::mt19937& rng, int) { return bench::RandomEntry(rng); });
}

// ---- Archive and retrieve -------------------------------------------------------

// The columns of table "Names", as the floors copy them.
const char* const kNameColumns =
    "isam_id, isam_seq, NAME, BUSINESS, STREET, SUITE, CITY, STATE, ZIP, \"GROUP\", WORK, EXT, HOME, FAX, "
    "MODEM, TELECOPY, BEEPER, COMMENT1, COMMENT2, COMMENT3";

// The floor of archiving: every card of Names.MDB that has no copy yet
// copied into Archive.MDB (empty, with the engine's tables and indexes),
// and the rows of CopyOf that name their cards, in one transaction.
void ArchiveRaw(const fs::path& dir) {
  Raw raw((dir / store::kArchiveFile).c_str(), false);
  raw.Exec("ATTACH '" + (dir / store::kNamesFile).string() + "' AS src; BEGIN");
  raw.Exec(std::string("INSERT INTO main.Names(") + kNameColumns + ") SELECT " + kNameColumns +
           " FROM src.Names WHERE isam_id NOT IN (SELECT CARD FROM main.CopyOf) ORDER BY NAME");
  raw.Exec("INSERT INTO main.CopyOf(isam_id, isam_seq, COPY, CARD) SELECT isam_id, isam_id, isam_id, isam_id "
           "FROM main.Names");
  raw.Exec("COMMIT; DETACH src");
}

// The floor of retrieving into an empty Names.MDB: every archived card
// whose card is not there (by its row of CopyOf, or by NAME in an archive
// without rows) copied back, and the rows set to the new cards, in one
// transaction.
void RetrieveRaw(const fs::path& dir, bool with_rows) {
  Raw raw((dir / store::kNamesFile).c_str(), false);
  raw.Exec("ATTACH '" + (dir / store::kArchiveFile).string() + "' AS src; BEGIN");
  const std::string held = with_rows
                               ? "isam_id NOT IN (SELECT r.COPY FROM src.CopyOf r JOIN main.Names n ON n.isam_id = r.CARD)"
                               : "NAME NOT IN (SELECT NAME FROM main.Names)";
  raw.Exec(std::string("INSERT INTO main.Names(") + kNameColumns + ") SELECT " + kNameColumns + " FROM src.Names WHERE " +
           held + " ORDER BY NAME");
  raw.Exec(with_rows ? "UPDATE src.CopyOf SET CARD = COPY"
                     : "INSERT INTO src.CopyOf(isam_id, isam_seq, COPY, CARD) SELECT isam_id, isam_id, isam_id, isam_id "
                       "FROM src.Names");
  raw.Exec("COMMIT; DETACH src");
}

// Runs a walk of the utilities menu over every group in `dir`.
std::int64_t Walk(const fs::path& dir, std::int64_t (*walk)(Context&, const std::string&, const std::string&)) {
  std::int64_t count = 0;
  bench::OnScreen(
      dir, [](bench::QuietConsole&) {},
      [&](Context& ctx) { count = walk(ctx, std::string(1, kFirstGroup), std::string(1, kLastGroup)); });
  return count;
}

// An empty Names.MDB (or Archive.MDB, as `name`) with the engine's tables
// and indexes, in `dir`.
void EmptyCardFile(const fs::path& dir, const char* name) {
  bench::InDirectory in(dir);
  engine::Isam isam;
  if (std::string(name) == store::kArchiveFile) {
    store::OpenArchive(isam);
  } else {
    store::GroupTable groups{};
    store::OpenDatabase(isam, groups);
  }
}

void BenchArchive() {
  const fs::path cards = CardsDir();
  fs::path dir;
  auto fresh = [&] {
    dir = Scratch("archive", cards, {"Names.MDB"});
  };
  const bench::Paired best = bench::BestPaired(
      kRuns, fresh,
      [&] {
        if (Walk(dir, ArchiveGroupRange) != kCards) std::abort();
      },
      [&] {
        fresh();
        EmptyCardFile(dir, store::kArchiveFile);  // as the walk makes it
      },
      [&] { ArchiveRaw(dir); });
  bench::Report("archive all of 100,000 cards", best.pelm, best.floor);
}

// The cards as an archive holds them: Archive.MDB with every card of
// `cards` and, `with_rows`, the row of CopyOf of each (naming a card of
// its own record id, which the empty Names.MDB does not have).
fs::path ArchiveDir(const fs::path& cards, bool with_rows) {
  const fs::path dir = BulkDir(with_rows ? "archive-rows" : "archive-earlier");
  if (fs::exists(dir / "complete")) return dir;
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(cards / store::kNamesFile, dir / store::kArchiveFile);
  EmptyCardFile(dir, store::kArchiveFile);  // the archive's table CopyOf, empty
  if (with_rows) {
    Raw raw((dir / store::kArchiveFile).c_str());
    raw.Exec("INSERT INTO CopyOf(isam_id, isam_seq, COPY, CARD) SELECT isam_id, isam_id, isam_id, isam_id FROM Names");
  }
  if (std::FILE* done = std::fopen((dir / "complete").c_str(), "w")) std::fclose(done);
  return dir;
}

void BenchRetrieve() {
  const fs::path cards = CardsDir();
  for (const bool with_rows : {true, false}) {
    const fs::path archive = ArchiveDir(cards, with_rows);
    fs::path dir;
    auto fresh = [&] {
      dir = Scratch("retrieve", cards, {});
      CopyToDisk(archive / store::kArchiveFile, dir / store::kArchiveFile);
      EmptyCardFile(dir, store::kNamesFile);
    };
    const bench::Paired best = bench::BestPaired(
        kRuns, fresh,
        [&] {
          if (Walk(dir, RetrieveGroupRange) != kCards) std::abort();
        },
        [&] { RetrieveRaw(dir, with_rows); });
    bench::Report(with_rows ? "retrieve all of 100,000 archived cards" : "  ... archived by an earlier version",
                  best.pelm, best.floor);
  }
}

// ---- Deletion by date range --------------------------------------------------------

void YearForwardFunction(sqlite3_context* c, int, sqlite3_value** v) {
  sqlite3_result_int(c, YearForwardDays(sqlite3_value_int(v[0])));
}

void BenchDelete() {
  const fs::path calendar = CalendarDir();
  const DaySerial first = SerialOf(1980, 1, 1), last = SerialOf(2019, 12, 31);
  fs::path dir;
  auto fresh = [&] { dir = Scratch("delete", calendar, {"Calendar.MDB", "Names.MDB"}); };
  std::int64_t deleted = 0, floor_deleted = 0;
  auto pelm = [&] {
    bench::OnScreen(
        dir, [](bench::QuietConsole&) {},
        [&](Context& ctx) { deleted = DeleteDateRange(ctx, first, last, true, true); });
  };
  auto floor = [&] {
    Raw raw((dir / "Calendar.MDB").c_str(), false);
    sqlite3_create_function(raw.db(), "yearfwd", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            YearForwardFunction, nullptr, nullptr);
    raw.Exec("BEGIN");
    sqlite3_stmt* move = raw.Prepare(
        "UPDATE \"Time\" SET DATE=DATE+yearfwd(DATE), LEAD=LEAD+yearfwd(DATE) WHERE DATE BETWEEN ?1 AND ?2 "
        "AND MERIDIAN LIKE 'P%' AND DATE+yearfwd(DATE)<=" + std::to_string(kLastDay));
    sqlite3_stmt* remove = raw.Prepare(
        "DELETE FROM \"Time\" WHERE DATE BETWEEN ?1 AND ?2 AND NOT (MERIDIAN LIKE 'A%' OR MERIDIAN LIKE 'P%')");
    for (sqlite3_stmt* s : {move, remove}) {
      sqlite3_bind_int(s, 1, first);
      sqlite3_bind_int(s, 2, last);
      raw.Run(s);
    }
    floor_deleted = sqlite3_changes(raw.db());
    raw.Exec("COMMIT");
  };
  const bench::Paired best = bench::BestPaired(kRuns, fresh, pelm, floor);
  if (deleted != floor_deleted) {
    std::fprintf(stderr, "the deletion removed %lld entries, the floor %lld\n", static_cast<long long>(deleted),
                 static_cast<long long>(floor_deleted));
    std::abort();
  }
  std::printf("(%lld of %d entries deleted)\n", static_cast<long long>(deleted), kEntries);
  bench::Report("delete 1980-2019 of 1,000,000 entries", best.pelm, best.floor);
  fresh();
  const bench::Written pelm_written = bench::WrittenBy(pelm);
  fresh();
  const bench::Written floor_written = bench::WrittenBy(floor);
  bench::Report("  ... MB written to the disk", pelm_written.disk / 1e6, floor_written.disk / 1e6, "MB");
}

// ---- The name reports --------------------------------------------------------------

struct NameReport {
  const char* what;
  void (*report)(Context&);
  bool asks_range;
  const char* order;                                      // the floor's: the report's index
  std::vector<std::string> (*lines)(const store::NameRecord&);  // a card's lines
};

// The floor of a report: one SELECT of every field in the report's order,
// each row's texts made code page 437 and padded as a card holds them, the
// card's lines made by the report's own layout and written, in UTF-8, to
// the same device: the same printed lines without the engine.
void ReportRaw(const fs::path& dir, const NameReport& r) {
  Raw raw((dir / "Names.MDB").c_str(), false);
  raw.Exec("BEGIN");
  sqlite3_stmt* select = raw.Prepare(
      "SELECT NAME, BUSINESS, STREET, SUITE, CITY, STATE, ZIP, \"GROUP\", WORK, EXT, HOME, FAX, MODEM, TELECOPY, "
      "BEEPER, COMMENT1, COMMENT2, COMMENT3 FROM Names ORDER BY " + std::string(r.order));
  store::NameRecord card;
  std::string* fields[] = {&card.NAME,  &card.BUSINESS, &card.STREET,   &card.SUITE,    &card.CITY,
                           &card.STATE, &card.ZIP,      &card.GROUP,    &card.WORK,     &card.EXT,
                           &card.HOME,  &card.FAX,      &card.MODEM,    &card.TELECOPY, &card.BEEPER,
                           &card.COMMENT1, &card.COMMENT2, &card.COMMENT3};
  const engine::Layout& layout = store::NameLayout();
  std::FILE* out = std::fopen("/dev/null", "w");
  std::string text;
  while (sqlite3_step(select) == SQLITE_ROW) {
    for (std::size_t i = 0; i < layout.size(); ++i) {
      *fields[i] = platform::Utf8ToCp437(reinterpret_cast<const char*>(sqlite3_column_text(select, static_cast<int>(i))));
      fields[i]->resize(static_cast<std::size_t>(layout[i].width), ' ');
    }
    for (const std::string& line : r.lines(card)) {
      text = platform::Cp437ToUtf8(line) + "\r\n";
      std::fwrite(text.data(), 1, text.size(), out);
    }
  }
  std::fclose(out);
  raw.Exec("COMMIT");
}

void BenchReports() {
  const fs::path dir = CardsDir();
  setenv(platform::kPrinterVariable, "/dev/null", 1);
  const NameReport reports[] = {
      {"rolodex cards of 100,000 cards", RolodexCards, true, "EXT, NAME, isam_seq", RolodexCardLines},
      {"mailing labels of 100,000 cards", MailingLabels, true, "ZIP, NAME, isam_seq", MailingLabelLines},
      {"alphabetized listing of 100,000 cards", AlphaListing, true, "EXT, NAME, isam_seq", ListingEntryLines},
      {"dump of 100,000 cards", DumpNames, false, "EXT, NAME, isam_seq", DumpCardLines},
  };
  for (const NameReport& r : reports) {
    const bench::Paired best = bench::BestPaired(
        kRuns, [] {},
        [&] {
          bench::OnScreen(
              dir,
              [&](bench::QuietConsole& console) {
                if (r.asks_range) console.Keys({platform::keys::F(1), platform::keys::F(1)});
              },
              r.report);
        },
        [&] { ReportRaw(dir, r); });
    bench::Report(r.what, best.pelm, best.floor);
  }
  unsetenv(platform::kPrinterVariable);
}

// ---- Today's activities --------------------------------------------------------------

// "pelm V" in a copy of `from`, up to its first wait for a key.
void PelmV(const fs::path& dir) {
  bench::InDirectory in(dir);
  platform::HeadlessConsole console;
  platform::FixedClock clock{platform::DateTime{2026, 7, 17, 9, 0, 0}};
  Context ctx(console, clock);
  try {
    RunPelm(ctx, "V");
    std::abort();  // the first screen waits for a key
  } catch (const platform::KeyScriptExhausted&) {
  }
}

void BenchToday() {
  const fs::path small = bench::TodayCalendar(1'000), large = bench::TodayCalendar(kEntries);
  fs::path small_dir, large_dir;
  double best_small = 1e300, best_large = 1e300;
  for (int i = 0; i < 5; ++i) {
    small_dir = Scratch("today-small", small, {"Calendar.MDB", "Names.MDB"});
    best_small = std::min(best_small, bench::Millis([&] { PelmV(small_dir); }));
    large_dir = Scratch("today-large", large, {"Calendar.MDB", "Names.MDB"});
    best_large = std::min(best_large, bench::Millis([&] { PelmV(large_dir); }));
  }
  std::printf("%-48s 1M   %10.2f ms   1k    %10.2f ms   ratio %5.2f\n", "pelm V to its first screen", best_large,
              best_small, best_large / best_small);
}

}  // namespace

int main(int argc, char** argv) {
  auto wanted = [&](const char* name) { return bench::Wanted(argc, argv, name); };
  if (wanted("archive")) BenchArchive();
  if (wanted("retrieve")) BenchRetrieve();
  if (wanted("delete")) BenchDelete();
  if (wanted("reports")) BenchReports();
  if (wanted("today")) BenchToday();
  return 0;
}
