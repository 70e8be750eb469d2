// The files pelm shares with other programs, and the text format of its
// own, each beside its floor - the plainest code for the same rows, in the
// same run - with their ratio:
//
//   import   100,000 lines of Pelmimpt.ASC through the import screen, against
//            reading the lines, splitting them at the commas and inserting
//            the rows with one prepared statement in one transaction; and
//            the bytes each writes, to the disk and through write();
//   export   100,000 cards to Names.Prn through the export, against one
//            SELECT in zip order written out with fprintf;
//   size     Names.MDB and Calendar.MDB per record, against the same rows,
//            trimmed, in a bare table (with and without the same indexes);
//   convert  Calendar.MDB of 1,000,000 entries of the earlier format,
//            converted (and packed) as it is opened, against the same
//            rewrite in SQL with SQLite's rtrim.
//
// Each line is the best of three runs (the import's, paired with its
// floor's), in processor time. The files are made in a scratch
// directory under PELM_BENCH_CACHE (or the temporary directory).
//
//   text_files_bench [import|export|size|convert ...]
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_data.h"
#include "bench_run.h"
#include "model/text.h"
#include "raw_sqlite.h"
#include "names/import.h"
#include "platform/clock.h"
#include "platform/headless_console.h"
#include "shell/context.h"
#include "store/schema.h"
#include "utilities/export_names.h"

namespace fs = std::filesystem;
using namespace pelm;

namespace {

constexpr int kLines = 100'000;
constexpr int kEntries = 1'000'000;
constexpr int kRuns = 3;

using bench::Best;
using bench::QuietConsole;
using bench::Report;

fs::path Scratch(const char* name) {
  const fs::path dir = bench::CacheDir("pelm-bench-text-files") / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(PELM_SHIPPED_MANAGER, dir / "Manager.MDB");
  return dir;
}

const char* const kFirst[] = {"Jos\x82", "Mary", "Anne", "Peter", "Zo\x89", "David", "Linda", "Paul"};
const char* const kLast[] = {"M\x81ller", "Smith", "Jones", "O'Brien", "Garc\xA1" "a", "Lee", "Wilson", "Brown"};

store::NameRecord Card(std::mt19937& rng, int i) {
  store::NameRecord r;
  const std::string last = kLast[rng() % std::size(kLast)];
  r.NAME = Pad(std::string(kFirst[rng() % std::size(kFirst)]) + " " + last, 35);
  r.EXT = Pad(last, 10);
  r.BUSINESS = Pad("Company " + std::to_string(rng() % 5000) + ", Inc.", 45);
  r.STREET = Pad(std::to_string(rng() % 9999) + " Main Street", 30);
  r.CITY = Pad("Springfield", 20);
  r.STATE = "IL";
  r.ZIP = Pad(std::to_string(10000 + rng() % 89999), 9);
  r.GROUP = std::string(1, static_cast<char>('A' + i % 26));
  r.WORK = Pad(std::to_string(3125550000ULL + rng() % 10000), 10);
  r.HOME = Pad(std::to_string(5550000 + rng() % 10000), 10);
  r.COMMENT1 = Pad("Met at the conference", 50);
  return r;
}

// ---- Import -----------------------------------------------------------------

// 100,000 lines as an address book writes them: quoted fields, UTF-8.
std::string ImportText() {
  std::mt19937 rng(7);
  std::string text;
  auto utf8 = [](const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else if (c == 0x82) {
        out += "\xC3\xA9";
      } else if (c == 0x81) {
        out += "\xC3\xBC";
      } else if (c == 0x89) {
        out += "\xC3\xAB";
      } else {
        out += "\xC3\xAD";
      }
    }
    return out;
  };
  for (int i = 0; i < kLines; ++i) {
    const store::NameRecord c = Card(rng, i);
    text += "\"" + utf8(RTrim(c.NAME)) + "\",\"" + RTrim(c.BUSINESS) + "\",\"" + RTrim(c.STREET) + "\",\"" +
            RTrim(c.CITY) + "\",\"" + c.STATE + "\",\"" + RTrim(c.ZIP) + "\",\"(312) 555-" +
            std::to_string(1000 + i % 9000) + "\",\"" + RTrim(c.COMMENT1) + "\"\r\n";
  }
  return text;
}

using bench::OnScreen;

void ImportThroughTheScreen(const fs::path& dir) {
  namespace k = platform::keys;
  OnScreen(
      dir,
      [](QuietConsole& console) {
        // Group A; name, business, street, city, state, zip, work phone
        // and the first comment; the first line is a card.
        console.Type("A1\r2\r\r3\r\r4\r5\r6\r7\r\r\r\r\r\r8");
        console.Key(k::F(7));
#ifndef PELM_BENCH_NO_FIRST_LINE_QUESTION
        console.Type("y");
#endif
        console.Key(k::Enter);
      },
      [](Context& ctx) {
        ImportNames(ctx);
        if (ctx.isam.RecordCount(store::kNamesChannel) != kLines) std::abort();
      });
}

// The floor: each line split into its quoted fields, the telephone number
// kept as its digits, and the row bound as it is, with group A, into the
// engine's table: the rows the import makes.
void ImportRaw(const fs::path& dir, const std::string& sql_insert) {
  std::ifstream in(dir / "Pelmimpt.ASC", std::ios::binary);
  bench::Raw raw((dir / "Names.MDB").c_str(), false);
  raw.Exec("BEGIN");
  sqlite3_stmt* insert = raw.Prepare(sql_insert);
  std::string line;
  std::vector<std::string> f;
  sqlite3_int64 id = 0;
  while (std::getline(in, line)) {
    f.clear();
    std::string field;
    bool quoted = false;
    for (char c : line) {
      if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        f.push_back(field);
        field.clear();
      } else if (c != '\r') {
        field.push_back(c);
      }
    }
    f.push_back(field);
    std::string digits;
    for (char c : f[6]) {
      if (c >= '0' && c <= '9') digits.push_back(c);
    }
    f[6] = digits;
    ++id;
    sqlite3_bind_int64(insert, 1, id);
    for (int i = 0; i < 8; ++i) sqlite3_bind_text(insert, i + 2, f[i].data(), static_cast<int>(f[i].size()), SQLITE_STATIC);
    raw.Run(insert);
  }
  raw.Exec("COMMIT");
}

// Every row of table "Names" of `file`, as one text, to tell that two
// imports made the same rows.
std::string Rows(const fs::path& file) {
  bench::Raw raw(file.c_str(), false);
  sqlite3_stmt* all = raw.Prepare("SELECT * FROM Names ORDER BY rowid");
  std::string rows;
  while (sqlite3_step(all) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(all); ++i) {
      const unsigned char* t = sqlite3_column_text(all, i);
      rows += t ? reinterpret_cast<const char*>(t) : "";
      rows += '|';
    }
    rows += '\n';
  }
  return rows;
}

void BenchImport() {
  const std::string text = ImportText();
  const fs::path dir = Scratch("import");
  auto fresh = [&] {
    fs::remove(dir / "Names.MDB");
    fs::remove(dir / "Calendar.MDB");
    std::ofstream(dir / "Pelmimpt.ASC", std::ios::binary) << text;
    // An empty Names.MDB with its indexes, as the program makes it.
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    {
      engine::Isam isam;
      store::GroupTable groups{};
      store::OpenDatabase(isam, groups);
    }
    fs::current_path(old);
  };
  auto pelm_import = [&] { ImportThroughTheScreen(dir); };
  auto floor_import = [&] {
    ImportRaw(dir,
              "INSERT INTO Names(isam_id, isam_seq, NAME, BUSINESS, STREET, CITY, STATE, ZIP, WORK, COMMENT1, "
              "\"GROUP\") VALUES(?1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 'A')");
  };
  const bench::Paired best = bench::BestPaired(kRuns, fresh, pelm_import, floor_import);
  Report("import 100,000 lines", best.pelm, best.floor);
  // What each writes: to the disk (write_bytes) and through write() calls
  // (wchar, which counts a temporary file that never reaches the disk).
  fresh();
  const bench::Written pelm_written = bench::WrittenBy(pelm_import);
  const std::string pelm_rows = Rows(dir / "Names.MDB");
  fresh();
  const bench::Written floor_written = bench::WrittenBy(floor_import);
  if (Rows(dir / "Names.MDB") != pelm_rows) {
    std::fprintf(stderr, "the floor did not make the rows the import made\n");
    std::abort();
  }
  Report("  ... MB written to the disk", pelm_written.disk / 1e6, floor_written.disk / 1e6, "MB");
  Report("  ... MB handed to write()", pelm_written.calls / 1e6, floor_written.calls / 1e6, "MB");
}

// ---- Export -----------------------------------------------------------------

fs::path CardsDir() {
  return bench::Prepared(bench::CacheDir("pelm-bench-text-files") / "cards", [](engine::Isam& isam) {
    std::mt19937 rng(1992);
    for (int i = 0; i < kLines; ++i) {
      store::Insert(isam, store::kNamesChannel, Card(rng, i));
      isam.CommitIfDue();
    }
  });
}

void ExportThroughTheScreen(const fs::path& dir) {
  namespace k = platform::keys;
  OnScreen(
      dir, [](QuietConsole& console) { console.Keys({k::F(1), k::F(1), k::Esc}); }, ExportNames);
}

void ExportRaw(const fs::path& dir) {
  sqlite3* db = nullptr;
  sqlite3_open((dir / "Names.MDB").c_str(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT \"GROUP\", NAME, BUSINESS, STREET, SUITE, CITY, STATE, ZIP, WORK, HOME, FAX, MODEM, "
                     "TELECOPY, BEEPER, COMMENT1, COMMENT2, COMMENT3 FROM Names INDEXED BY \"Names.ZipCode\" "
                     "ORDER BY ZIP, NAME",
                     -1, &select, nullptr);
  std::FILE* out = std::fopen((dir / "Raw.Prn").c_str(), "wb");
  while (sqlite3_step(select) == SQLITE_ROW) {
    for (int i = 0; i < 17; ++i) {
      std::fprintf(out, i ? ",\"%s\"" : "\"%s\"", reinterpret_cast<const char*>(sqlite3_column_text(select, i)));
    }
    std::fputs("\r\n", out);
  }
  std::fclose(out);
  sqlite3_finalize(select);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void BenchExport() {
  const fs::path dir = CardsDir();
  const double pelm = Best(kRuns, [] {}, [&] { ExportThroughTheScreen(dir); });
  const double floor = Best(kRuns, [] {}, [&] { ExportRaw(dir); });
  Report("export 100,000 cards", pelm, floor);
}

// ---- Size -------------------------------------------------------------------

double FileBytes(const fs::path& file) { return static_cast<double>(fs::file_size(file)); }

// The rows of `table` of `file` copied, trimmed, into a bare table of the
// same columns (no record id of the engine's, no isam_seq) in a new file,
// with `indexes` made on it; the new file packed. Returns its size.
double BareSize(const fs::path& file, const char* table, const std::vector<std::string>& columns,
                const std::vector<std::string>& indexes) {
  const fs::path bare = file.parent_path() / "Bare.db";
  fs::remove(bare);
  sqlite3* db = nullptr;
  sqlite3_open(bare.c_str(), &db);
  std::string list, trimmed;
  for (const std::string& c : columns) {
    list += (list.empty() ? "" : ", ") + c;
    trimmed += (trimmed.empty() ? "" : ", ") + std::string("CASE WHEN typeof(") + c + ")='text' THEN rtrim(" + c +
               ") ELSE " + c + " END";
  }
  const std::string sql = "ATTACH '" + file.string() + "' AS src; CREATE TABLE t(" + list +
                          "); INSERT INTO t SELECT " + trimmed + " FROM src.\"" + table + "\"; DETACH src;";
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  for (const std::string& ix : indexes) sqlite3_exec(db, ix.c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return FileBytes(bare);
}

fs::path EntriesDir() {
  return bench::Prepared(bench::CacheDir("pelm-bench-text-files") / "entries", [](engine::Isam& isam) {
    std::mt19937 rng(1980);
    const char* const words[] = {"Meeting", "Dentist", "Caf\x82", "Call", "Review", "R\x82sum\x82"};
    for (int i = 0; i < kLines; ++i) {
      store::AppointmentRecord a;
      a.DATE = 1 + static_cast<std::int32_t>(rng() % 44195);
      a.TIME = static_cast<std::int32_t>((rng() % 24) * 3600 + rng() % 60);
      a.DURATION = 3600;
      a.LEAD = a.DATE;
      a.EVENT = Pad(std::string(words[rng() % 6]) + " with " + kLast[rng() % std::size(kLast)], 50);
      if (i % 3 == 0) a.COMMENT1 = Pad("\xC4\xC4 bring the notes", 50);
      store::Insert(isam, store::kTimeChannel, a);
      isam.CommitIfDue();
    }
  });
}

void BenchSize() {
  const fs::path calendar = EntriesDir() / "Calendar.MDB";
  const std::vector<std::string> time_columns = {"DATE",  "TIME",  "DURATION", "MERIDIAN", "LEAD",
                                                 "PERMANENT", "EVENT", "COMMENT1", "COMMENT2"};
  const std::vector<std::string> time_indexes = {"CREATE INDEX a ON t(MERIDIAN, DATE, EVENT)",
                                                 "CREATE INDEX b ON t(DATE, TIME, EVENT)"};
  const double entry = FileBytes(calendar) / kLines;
  Report("Calendar.MDB bytes an entry, against a bare table", entry,
         BareSize(calendar, "Time", time_columns, {}) / kLines, "B ");
  Report("  ... with the same two indexes", entry, BareSize(calendar, "Time", time_columns, time_indexes) / kLines,
         "B ");

  const fs::path dir = CardsDir();
  const fs::path names = dir / "Names.MDB";
  const std::vector<std::string> name_columns = {
      "NAME", "BUSINESS", "STREET", "SUITE", "CITY", "STATE", "ZIP", "\"GROUP\"", "WORK", "EXT",
      "HOME", "FAX", "MODEM", "TELECOPY", "BEEPER", "COMMENT1", "COMMENT2", "COMMENT3"};
  const std::vector<std::string> name_indexes = {
      "CREATE INDEX a ON t(\"GROUP\", EXT, NAME)", "CREATE INDEX b ON t(EXT, NAME)",
      "CREATE INDEX c ON t(ZIP, NAME)", "CREATE INDEX d ON t(NAME)"};
  const double pelm = FileBytes(names) / kLines;
  Report("Names.MDB bytes a card, against a bare table", pelm, BareSize(names, "Names", name_columns, {}) / kLines,
         "B ");
  Report("  ... with the same four indexes", pelm,
         BareSize(names, "Names", name_columns, name_indexes) / kLines, "B ");
}

// ---- Conversion of the earlier format ----------------------------------------

std::string Padded(const std::string& s, std::size_t width) {
  std::string out = s;
  out.resize(width, ' ');
  return out;
}

// Calendar.MDB of 1,000,000 entries as the engine of the earlier format
// wrote it: its schema and indexes, code page 437 texts padded with
// blanks, no format mark. Made once.
fs::path EarlierCalendar() {
  const fs::path dir = bench::CacheDir("pelm-bench-text-files") / "earlier";
  if (fs::exists(dir / "complete")) return dir;
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::fprintf(stderr, "Writing %d entries of the earlier format (once) ...\n", kEntries);
  sqlite3* db = nullptr;
  sqlite3_open((dir / "Calendar.MDB").c_str(), &db);
  sqlite3_exec(db,
               "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
               "CREATE TABLE \"Time\"(\"isam_id\" INTEGER PRIMARY KEY, \"isam_seq\" INTEGER NOT NULL, "
               "\"DATE\" INTEGER NOT NULL DEFAULT 0, \"TIME\" INTEGER NOT NULL DEFAULT 0, "
               "\"DURATION\" INTEGER NOT NULL DEFAULT 0, "
               "\"MERIDIAN\" TEXT(1) NOT NULL DEFAULT '' COLLATE NOCASE, \"LEAD\" INTEGER NOT NULL DEFAULT 0, "
               "\"PERMANENT\" TEXT(1) NOT NULL DEFAULT '' COLLATE NOCASE, "
               "\"EVENT\" TEXT(50) NOT NULL DEFAULT '' COLLATE NOCASE, "
               "\"COMMENT1\" TEXT(50) NOT NULL DEFAULT '' COLLATE NOCASE, "
               "\"COMMENT2\" TEXT(50) NOT NULL DEFAULT '' COLLATE NOCASE);"
               "CREATE INDEX \"Time.Permanent\" ON \"Time\"(\"MERIDIAN\", \"DATE\", \"EVENT\", isam_seq);"
               "CREATE INDEX \"Time.CalDate\" ON \"Time\"(\"DATE\", \"TIME\", \"EVENT\", isam_seq);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO \"Time\" VALUES(?1, ?1, ?2, ?3, 3600, ?4, ?2, ' ', ?5, ?6, ?7)", -1, &insert,
                     nullptr);
  std::mt19937 rng(11);
  const char* const words[] = {"Meeting", "Dentist", "Caf\x82", "Call", "Review", "R\x82sum\x82"};
  const std::string blank(1, ' ');
  for (int i = 1; i <= kEntries; ++i) {
    const std::string event = Padded(std::string(words[rng() % 6]) + " with " + kLast[rng() % std::size(kLast)], 50);
    const std::string comment = Padded(i % 3 ? "" : "\xC4\xC4 bring the notes", 50), empty = Padded("", 50);
    sqlite3_bind_int64(insert, 1, i);
    sqlite3_bind_int64(insert, 2, 1 + rng() % 44195);
    sqlite3_bind_int64(insert, 3, (rng() % 24) * 3600 + rng() % 60);
    sqlite3_bind_text(insert, 4, blank.data(), 1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 5, event.data(), 50, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 6, comment.data(), 50, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 7, empty.data(), 50, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  std::ofstream(dir / "complete") << "done\n";
  return dir;
}

void BenchConvert() {
  const fs::path source = EarlierCalendar() / "Calendar.MDB";
  const fs::path dir = Scratch("convert");
  const fs::path file = dir / "Calendar.MDB";
  auto copy = [&] { fs::copy_file(source, file, fs::copy_options::overwrite_existing); };
  const double pelm = Best(kRuns, copy, [&] {
    engine::Isam isam;
    isam.OpenTable(store::kTimeChannel, file.string(), "Time", store::AppointmentLayout());
  });
  const double floor = Best(kRuns, copy, [&] {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA cache_size=-65536; BEGIN;"
                 "DROP INDEX \"Time.Permanent\"; DROP INDEX \"Time.CalDate\";"
                 "UPDATE \"Time\" SET MERIDIAN=rtrim(MERIDIAN), PERMANENT=rtrim(PERMANENT), EVENT=rtrim(EVENT), "
                 "COMMENT1=rtrim(COMMENT1), COMMENT2=rtrim(COMMENT2);"
                 "CREATE INDEX \"Time.Permanent\" ON \"Time\"(\"MERIDIAN\", \"DATE\", \"EVENT\", isam_seq);"
                 "CREATE INDEX \"Time.CalDate\" ON \"Time\"(\"DATE\", \"TIME\", \"EVENT\", isam_seq);"
                 "PRAGMA user_version=1; COMMIT; VACUUM;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
  });
  Report("convert 1,000,000 entries of the earlier format", pelm, floor);
}

}  // namespace

int main(int argc, char** argv) {
  auto wanted = [&](const char* name) { return bench::Wanted(argc, argv, name); };
  if (wanted("import")) BenchImport();
  if (wanted("export")) BenchExport();
  if (wanted("size")) BenchSize();
  if (wanted("convert")) BenchConvert();
  return 0;
}
