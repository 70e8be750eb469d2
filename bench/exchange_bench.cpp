// The exchange on 100,000 events and on 100,000 cards, beside the CSV
// import and export of the same number of cards (the Utilities menu's
// "Import Names" and "Export Names", driven through the headless console
// as a user drives them) and beside the plainest floor, all in the same run:
//   import  raw SQLite inserting the same rows (the records and their UIDs)
//           into the same tables and indexes, one prepared statement each,
//           in one transaction
//   export  raw SQLite reading every row, its fields written as text
// Each is run three times, each import into a fresh data directory, and
// the best processor time is printed with the ratios: pelm / CSV (the target is at
// most 3) and pelm / floor.
//
//   exchange_bench [repeats]
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_data.h"
#include "bench_run.h"
#include "bench_words.h"
#include "exchange/exchange.h"
#include "formats/name_import.h"
#include "model/dates.h"
#include "model/text.h"
#include "names/import.h"
#include "platform/clock.h"
#include "platform/headless_console.h"
#include "platform/keys.h"
#include "platform/output_file.h"
#include "raw_sqlite.h"
#include "shell/context.h"
#include "store/schema.h"
#include "utilities/export_names.h"

namespace fs = std::filesystem;
using namespace pelm;
using bench::Any;
using bench::kLast;
using bench::kWords;

namespace {

constexpr int kRows = 100'000;
const platform::DateTime kToday{2026, 12, 22, 9, 0, 0};

// ---- Generated data -----------------------------------------------------------

store::AppointmentRecord Event(std::mt19937& rng) {
  store::AppointmentRecord r;
  r.DATE = SerialOf(2026, 1, 1) + static_cast<std::int32_t>(rng() % 1500);
  const int hour = static_cast<int>(rng() % 12) + 8;
  r.TIME = rng() % 5 == 0 ? 0 : hour * 3600 + static_cast<int>(rng() % 4) * 15;
  r.DURATION = r.TIME == 0 ? 0 : static_cast<std::int32_t>((rng() % 3) * 3600 + (rng() % 4) * 15);
  static const char kinds[] = {' ', ' ', ' ', 'A', 'P', 'T'};
  r.MERIDIAN = std::string(1, kinds[rng() % 6]);
  if (r.MERIDIAN == "A") r.TIME = r.DURATION = 0;
  r.LEAD = r.DATE - static_cast<std::int32_t>(rng() % 8);
  r.EVENT = Pad(std::string(Any(rng, kWords)) + " with " + Any(rng, kLast), 50);
  if (rng() % 3 == 0) r.COMMENT1 = Pad("Bring the papers for " + std::string(Any(rng, kLast)), 50);
  return r;
}

store::NameRecord Card(std::mt19937& rng) {
  store::NameRecord r = bench::SampleCard(rng);
  r.HOME = Pad(std::to_string(5550000 + rng() % 10000), 10);
  return r;
}

template <class R, class Make>
std::vector<R> Generated(Make make) {
  std::mt19937 rng(1992);
  std::vector<R> out;
  for (int i = 0; i < kRows; ++i) out.push_back(make(rng));
  return out;
}

// ---- Directories -----------------------------------------------------------------

const fs::path kCache = bench::CacheDir("pelm-bench-exchange");

fs::path Source(const char* name, const std::function<void(engine::Isam&)>& fill) {
  return bench::Prepared(kCache / name, [&](engine::Isam& isam) {
    fill(isam);
    isam.Commit();
  });
}

// A data directory holding nothing but Manager.MDB.
fs::path Fresh() {
  const fs::path dir = kCache / "work";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(PELM_SHIPPED_MANAGER, dir / "Manager.MDB");
  return dir;
}

// ---- pelm's exchange --------------------------------------------------------------

exchange::Request ImportOf(const fs::path& file) {
  exchange::Request request;
  request.file = file;
  return request;
}

// An export into `file`, named as pelm's --output names it.
exchange::Request ExportInto(exchange::Action action, const fs::path& file) {
  exchange::Request request;
  request.action = action;
  request.output = platform::FindOutput(file.string());
  return request;
}

void Exchange(const fs::path& dir, const exchange::Request& request) {
  bench::InDirectory in(dir);
  platform::FixedClock clock(kToday);
  std::ostringstream out, err;
  if (exchange::RunExchange(request, clock, out, err) != 0) {
    std::fprintf(stderr, "%s", err.str().c_str());
    std::abort();
  }
}

// ---- The CSV utilities, as the user runs them -------------------------------------

// The cards as Pelmimpt.ASC: the 17 items of the import screen in its
// order, each field quoted.
void WriteImportFile(const fs::path& file, const std::vector<store::NameRecord>& cards) {
  std::ofstream out(file, std::ios::binary);
  for (const store::NameRecord& c : cards) {
    const std::string* items[] = {&c.NAME, &c.BUSINESS, &c.EXT,   &c.STREET,   &c.SUITE,  &c.CITY,
                                  &c.STATE, &c.ZIP,     &c.WORK,  &c.HOME,     &c.FAX,    &c.MODEM,
                                  &c.TELECOPY, &c.BEEPER, &c.COMMENT1, &c.COMMENT2, &c.COMMENT3};
    for (std::size_t i = 0; i < 17; ++i) out << (i ? "," : "") << '"' << RTrim(*items[i]) << '"';
    out << "\r\n";
  }
}

// ---- The floor: raw SQLite ----------------------------------------------------------

// The rows an import stores, inserted raw: each record and its UID row.
template <class R>
void RawInsert(const fs::path& dir, const char* file, const char* table, const engine::Layout& layout,
               const std::vector<R>& records) {
  bench::Raw raw((dir / file).c_str());
  sqlite3_stmt* insert = raw.Prepare(bench::InsertSql(table, layout));
  sqlite3_stmt* uid = raw.Prepare(bench::InsertSql(store::kExchangeUidTable, store::ExchangeUidLayout()));
  std::int32_t id = 0;
  for (const R& r : records) {
    bench::BindRecord(insert, store::ToRecord(r));
    bench::BindId(insert, layout, ++id);
    sqlite3_step(insert);
    sqlite3_reset(insert);
    store::ExchangeUidRecord u;
    u.UID = Pad("0123456789abcdef-" + std::to_string(id) + "@pelm", store::kUidWidth);
    u.RECORD = id;
    bench::BindRecord(uid, store::ToRecord(u));
    bench::BindId(uid, store::ExchangeUidLayout(), id);
    sqlite3_step(uid);
    sqlite3_reset(uid);
  }
}

// Every row of the table read raw, each field written as a line of text.
void RawExport(const fs::path& file, const char* table, const fs::path& out_file) {
  bench::Raw raw(file.c_str());
  sqlite3_stmt* all = raw.Prepare(std::string("SELECT * FROM \"") + table + "\"");
  std::ofstream out(out_file, std::ios::binary);
  while (sqlite3_step(all) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(all); ++c) {
      out.write(reinterpret_cast<const char*>(sqlite3_column_text(all, c)), sqlite3_column_bytes(all, c));
      out << "\r\n";
    }
  }
}

int repeats = 3;

// The best of `repeats` runs of `work`, processor time in milliseconds;
// `prepare` runs before each, untimed.
double Best(const std::function<void()>& prepare, const std::function<void()>& work) {
  return bench::Best(repeats, prepare, work);
}

void Row(const char* what, double pelm, double csv, double floor) {
  std::printf("%-26s %9.0f ms %9.0f ms %9.0f ms %9.2f %9.2f\n", what, pelm, csv, floor, pelm / csv, pelm / floor);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) repeats = std::max(1, std::atoi(argv[1]));
  ::setenv("TZ", "America/Chicago", 1);
  const auto events = Generated<store::AppointmentRecord>(Event);
  const auto cards = Generated<store::NameRecord>(Card);
  std::fprintf(stderr, "Preparing %d events and %d cards in %s (once) ...\n", kRows, kRows, kCache.c_str());
  const fs::path with_events = Source("events", [&](engine::Isam& isam) {
    for (const auto& r : events) store::Insert(isam, store::kTimeChannel, r);
  });
  const fs::path with_cards = Source("cards", [&](engine::Isam& isam) {
    for (const auto& r : cards) store::Insert(isam, store::kNamesChannel, r);
  });
  const fs::path ics = kCache / "events.ics", vcf = kCache / "cards.vcf", asc = kCache / "Pelmimpt.ASC";
  WriteImportFile(asc, cards);

  namespace k = platform::keys;
  auto nothing = [] {};
  fs::path work;
  auto fresh = [&] { work = Fresh(); };

  // The CSV utilities on 100,000 cards.
  const double csv_import = Best(
      [&] {
        work = Fresh();
        fs::copy_file(asc, work / kImportFile);
      },
      [&] {
        bench::OnScreen(
            work,
            [](bench::QuietConsole& con) {
              con.Key(k::Enter);  // no group
              for (int item = 1; item <= kImportItems; ++item) con.Type(std::to_string(item) + "\r");
              con.Type("y");      // the first line is a card
              con.Key(k::Enter);  // the summary
            },
            ImportNames);
      });
  const double csv_export = Best(nothing, [&] {
    bench::OnScreen(
        with_cards, [](bench::QuietConsole& con) { con.Keys({k::F(1), k::F(1), k::Esc}); }, ExportNames);
  });

  // pelm's exchange.
  const double ical_export =
      Best(nothing, [&] { Exchange(with_events, ExportInto(exchange::Action::kExportCalendar, ics)); });
  const double ical_import = Best(fresh, [&] { Exchange(work, ImportOf(ics)); });
  const double vcard_export =
      Best(nothing, [&] { Exchange(with_cards, ExportInto(exchange::Action::kExportCards, vcf)); });
  const double vcard_import = Best(fresh, [&] { Exchange(work, ImportOf(vcf)); });

  // The floors. The data directory is made by the exchange's own opening
  // (an import of an empty calendar), so the raw rows meet the same tables
  // and indexes.
  const fs::path empty = kCache / "empty.ics";
  std::ofstream(empty, std::ios::binary) << "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
  auto opened = [&] {
    work = Fresh();
    Exchange(work, ImportOf(empty));
  };
  const double floor_ical_import = Best(opened, [&] {
    RawInsert(work, store::kCalendarFile, "Time", store::AppointmentLayout(), events);
  });
  const double floor_vcard_import =
      Best(opened, [&] { RawInsert(work, store::kNamesFile, "Names", store::NameLayout(), cards); });
  const double floor_ical_export =
      Best(nothing, [&] { RawExport(with_events / store::kCalendarFile, "Time", kCache / "raw-events.txt"); });
  const double floor_vcard_export =
      Best(nothing, [&] { RawExport(with_cards / store::kNamesFile, "Names", kCache / "raw-cards.txt"); });

  std::printf("%d rows each, processor time, best of %d runs\n", kRows, repeats);
  std::printf("%-26s %11s %11s %11s %9s %9s\n", "", "pelm", "CSV", "floor", "pelm/CSV", "pelm/floor");
  Row("iCalendar import (events)", ical_import, csv_import, floor_ical_import);
  Row("iCalendar export (events)", ical_export, csv_export, floor_ical_export);
  Row("vCard import (cards)", vcard_import, csv_import, floor_vcard_import);
  Row("vCard export (cards)", vcard_export, csv_export, floor_vcard_export);
  std::printf("CSV import of cards %.0f ms, CSV export of cards %.0f ms\n", csv_import, csv_export);
  return 0;
}
