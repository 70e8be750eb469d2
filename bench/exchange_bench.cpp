// The exchange on 100,000 events and on 100,000 cards, beside the CSV
// import and export of the same number of cards (the Utilities menu's
// "Import Names" and "Export Names", driven through the headless console
// as a user drives them) and beside the plainest floor, all in the same run:
//   import  the file read and split into its components, and raw SQLite
//           inserting the same rows (the records, their UIDs, the kept
//           components with their texts and the records as kept) into the
//           same tables and indexes, one prepared statement each, in one
//           transaction
//   export of the records unchanged since their import: raw SQLite reading
//           the kept texts and writing them out
//   export of records made in pelm: raw SQLite reading every row, its
//           fields written as text
// with the bytes each writes.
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

// The components of a file as their texts: the lines from each BEGIN of
// `kind` to its END.
std::vector<std::string> Components(const fs::path& file, const std::string& kind) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> out;
  std::string line, text;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "BEGIN:" + kind) inside = true;
    if (inside) text += line + "\r\n";
    if (line == "END:" + kind) {
      out.push_back(std::move(text));
      text.clear();
      inside = false;
    }
  }
  return out;
}

template <class Kept, class R>
Kept KeptOf(const R& r);
template <>
store::KeptEntryRecord KeptOf(const store::AppointmentRecord& r) {
  store::KeptEntryRecord k;
  k.entry = r;
  return k;
}
template <>
store::KeptCardRecord KeptOf(const store::NameRecord& r) {
  store::KeptCardRecord k;
  k.card = r;
  return k;
}

// What an import stores, inserted raw: each record, its UID row, its kept
// component (the text of the file's component) and the record as kept.
template <class R, class Kept>
void RawImport(const fs::path& dir, const char* file, const char* table, const engine::Layout& layout,
               const engine::Layout& kept_layout, const std::vector<R>& records, const fs::path& source,
               const char* kind) {
  const std::vector<std::string> texts = Components(source, kind);
  bench::Raw raw((dir / file).c_str());
  sqlite3_stmt* insert = raw.Prepare(bench::InsertSql(table, layout));
  sqlite3_stmt* uid = raw.Prepare(bench::InsertSql(store::kExchangeUidTable, store::ExchangeUidLayout()));
  sqlite3_stmt* original =
      raw.Prepare(bench::InsertSql(store::kOriginalTable, store::ExchangeOriginalLayout()));
  sqlite3_stmt* kept = raw.Prepare(bench::InsertSql(store::kKeptTable, kept_layout));
  // The file's own id has a row of the UID table already.
  const sqlite3_int64 uid_base = bench::GreatestId(raw, store::kExchangeUidTable);
  std::int32_t id = 0;
  for (const R& r : records) {
    bench::BindRecord(insert, store::ToRecord(r));
    bench::BindId(insert, layout, ++id);
    raw.Run(insert);
    store::ExchangeUidRecord u;
    u.UID = Pad("0123456789abcdef-" + std::to_string(id) + "@pelm", store::kUidWidth);
    u.RECORD = id;
    bench::BindRecord(uid, store::ToRecord(u));
    bench::BindId(uid, store::ExchangeUidLayout(), uid_base + id);
    raw.Run(uid);
    store::ExchangeOriginalRecord o;
    o.UID = u.UID;
    o.KIND = "E";
    o.TEXT = static_cast<std::size_t>(id - 1) < texts.size() ? texts[static_cast<std::size_t>(id - 1)] : "";
    bench::BindRecord(original, store::ToRecord(o));
    bench::BindId(original, store::ExchangeOriginalLayout(), id);
    raw.Run(original);
    Kept k = KeptOf<Kept>(r);
    k.RECORD = k.ORIGINAL = id;
    bench::BindRecord(kept, store::ToRecord(k));
    bench::BindId(kept, kept_layout, id);
    raw.Run(kept);
  }
}

// The kept texts read raw and written out, as an export of records
// unchanged since their import writes them.
void RawOriginals(const fs::path& file, const fs::path& out_file) {
  bench::Raw raw(file.c_str());
  sqlite3_stmt* all = raw.Prepare(std::string("SELECT TEXT FROM \"") + store::kOriginalTable + "\"");
  std::ofstream out(out_file, std::ios::binary);
  while (sqlite3_step(all) == SQLITE_ROW) {
    out.write(reinterpret_cast<const char*>(sqlite3_column_text(all, 0)), sqlite3_column_bytes(all, 0));
  }
}

std::uintmax_t Bytes(const fs::path& file) {
  std::error_code lost;
  const std::uintmax_t n = fs::file_size(file, lost);
  return lost ? 0 : n;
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

void Row(const char* what, double pelm, double csv, double floor, std::uintmax_t bytes, std::uintmax_t floor_bytes) {
  std::printf("%-30s %9.0f ms %9.0f ms %9.0f ms %9.2f %9.2f %12ju %12ju\n", what, pelm, csv, floor, pelm / csv,
              pelm / floor, bytes, floor_bytes);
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

  // pelm's exchange: the export of records made in pelm gives the files the
  // imports read; the directories they fill give the export of records
  // unchanged since.
  const double ical_export =
      Best(nothing, [&] { Exchange(with_events, ExportInto(exchange::Action::kExportCalendar, ics)); });
  const double ical_import = Best(fresh, [&] { Exchange(work, ImportOf(ics)); });
  const fs::path imported_events = kCache / "imported-events", imported_cards = kCache / "imported-cards";
  fs::remove_all(imported_events);
  fs::rename(work, imported_events);
  const double vcard_export =
      Best(nothing, [&] { Exchange(with_cards, ExportInto(exchange::Action::kExportCards, vcf)); });
  const double vcard_import = Best(fresh, [&] { Exchange(work, ImportOf(vcf)); });
  fs::remove_all(imported_cards);
  fs::rename(work, imported_cards);
  const fs::path ics_again = kCache / "events-again.ics", vcf_again = kCache / "cards-again.vcf";
  const double ical_unchanged = Best(nothing, [&] {
    Exchange(imported_events, ExportInto(exchange::Action::kExportCalendar, ics_again));
  });
  const double vcard_unchanged =
      Best(nothing, [&] { Exchange(imported_cards, ExportInto(exchange::Action::kExportCards, vcf_again)); });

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
    RawImport<store::AppointmentRecord, store::KeptEntryRecord>(work, store::kCalendarFile, "Time",
                                                                store::AppointmentLayout(), store::KeptEntryLayout(),
                                                                events, ics, "VEVENT");
  });
  const double floor_vcard_import = Best(opened, [&] {
    RawImport<store::NameRecord, store::KeptCardRecord>(work, store::kNamesFile, "Names", store::NameLayout(),
                                                        store::KeptCardLayout(), cards, vcf, "VCARD");
  });
  const fs::path raw_ics = kCache / "raw-events.ics", raw_vcf = kCache / "raw-cards.vcf";
  const double floor_ical_unchanged =
      Best(nothing, [&] { RawOriginals(imported_events / store::kCalendarFile, raw_ics); });
  const double floor_vcard_unchanged =
      Best(nothing, [&] { RawOriginals(imported_cards / store::kNamesFile, raw_vcf); });
  const double floor_ical_export =
      Best(nothing, [&] { RawExport(with_events / store::kCalendarFile, "Time", kCache / "raw-events.txt"); });
  const double floor_vcard_export =
      Best(nothing, [&] { RawExport(with_cards / store::kNamesFile, "Names", kCache / "raw-cards.txt"); });

  std::printf("%d rows each, processor time, best of %d runs; bytes written to the file exported\n", kRows,
              repeats);
  std::printf("%-30s %11s %11s %11s %9s %9s %12s %12s\n", "", "pelm", "CSV", "floor", "pelm/CSV", "pelm/floor",
              "bytes", "floor bytes");
  Row("iCalendar import (events)", ical_import, csv_import, floor_ical_import, Bytes(ics), Bytes(ics));
  Row("iCalendar export, unchanged", ical_unchanged, csv_export, floor_ical_unchanged, Bytes(ics_again),
      Bytes(raw_ics));
  Row("iCalendar export, made in pelm", ical_export, csv_export, floor_ical_export, Bytes(ics),
      Bytes(kCache / "raw-events.txt"));
  Row("vCard import (cards)", vcard_import, csv_import, floor_vcard_import, Bytes(vcf), Bytes(vcf));
  Row("vCard export, unchanged", vcard_unchanged, csv_export, floor_vcard_unchanged, Bytes(vcf_again),
      Bytes(raw_vcf));
  Row("vCard export, made in pelm", vcard_export, csv_export, floor_vcard_export, Bytes(vcf),
      Bytes(kCache / "raw-cards.txt"));
  std::printf("CSV import of cards %.0f ms, CSV export of cards %.0f ms\n", csv_import, csv_export);
  return 0;
}
