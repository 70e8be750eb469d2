// The engine beside raw SQLite doing the same work in the same run, on a
// table of 100,000 name cards (Names.MDB) and one of 1,000,000
// appointments (Calendar.MDB).
//
// Each engine benchmark has a Raw twin that runs the statement the engine
// runs, prepared once, inside one transaction, with its key held in local
// variables: the difference is what the engine itself costs. The new
// record ids are also measured beside SQLite's own AUTOINCREMENT, in
// lines of their own with the ratios. The files are
// generated once through the engine into bench-data/ under the build
// directory and copied to a working directory for each run, so writes never
// change the cached files.
//
//   engine_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_run.h"
#include "bench_words.h"
#include "engine/file_format.h"
#include "engine/isam.h"
#include "raw_sqlite.h"
#include "store/schema.h"

namespace {

namespace fs = std::filesystem;
using pelm::engine::Isam;
using pelm::engine::Value;
using pelm::bench::BindRecord;
using pelm::bench::InsertSql;
using pelm::bench::Raw;
using pelm::bench::Any;
using pelm::bench::Fit;
using pelm::bench::kFirst;
using pelm::bench::kLast;
using pelm::bench::SampleCard;
using pelm::bench::kWords;
using namespace pelm::store;

constexpr int kCards = 100000;
constexpr int kAppointments = 1000000;
const fs::path kCache = PELM_BENCH_DATA;

// ---- Generated data ---------------------------------------------------------

AppointmentRecord Appointment(std::mt19937& rng) {
  AppointmentRecord r;
  r.DATE = 1 + static_cast<std::int32_t>(rng() % 44195);
  r.TIME = rng() % 4 == 0 ? 0 : static_cast<std::int32_t>((rng() % 24) * 3600 + rng() % 60);
  r.DURATION = static_cast<std::int32_t>((rng() % 3) * 3600 + (rng() % 4) * 15);
  static const char kinds[] = {' ', ' ', ' ', 'A', 'P', 'T'};
  r.MERIDIAN = std::string(1, kinds[rng() % 6]);
  r.LEAD = r.DATE - static_cast<std::int32_t>(rng() % 8);
  r.EVENT = Fit(std::string(Any(rng, kWords)) + " with " + Any(rng, kLast), 50);
  return r;
}

// Fills `count` records into the open channel, committing about once a
// second as bulk work does.
template <class Make>
void Fill(Isam& isam, int channel, int count, Make make) {
  std::mt19937 rng(1992);
  for (int i = 0; i < count; ++i) {
    Insert(isam, channel, make(rng));
    isam.CommitIfDue();
  }
  isam.Commit();
}

// Makes the cached files once: Calendar.MDB, Names.MDB, Archive.MDB (a copy
// of the cards) and Manager.MDB, all with their indexes.
void MakeCache() {
  if (fs::exists(kCache / "complete")) return;
  fs::remove_all(kCache);
  fs::create_directories(kCache);
  fs::path old = fs::current_path();
  fs::current_path(kCache);
  fs::copy_file(PELM_MANAGER_MDB, "Manager.MDB");
  std::fprintf(stderr, "Generating %d cards and %d appointments in %s (once) ...\n", kCards,
               kAppointments, kCache.c_str());
  {
    Isam isam;
    GroupTable groups;
    if (!OpenDatabase(isam, groups)) std::abort();
    Fill(isam, kNamesChannel, kCards, SampleCard);
    Fill(isam, kTimeChannel, kAppointments, Appointment);
  }
  fs::copy_file("Names.MDB", "Archive.MDB");
  std::ofstream("complete") << "done\n";
  fs::current_path(old);
}

// A working copy of the cached files, made once per run, as the current
// directory.
void UseWorkingCopy() {
  static bool done = false;
  if (done) return;
  MakeCache();
  fs::path work = kCache.parent_path() / "bench-work";
  fs::remove_all(work);
  fs::create_directories(work);
  for (const char* f : {"Calendar.MDB", "Names.MDB", "Archive.MDB", "Manager.MDB"}) {
    fs::copy_file(kCache / f, work / f);
  }
  fs::current_path(work);
  done = true;
}

// A fresh copy of one cached file in the working directory, for a benchmark
// that writes: every writer starts from the same file, so an engine
// benchmark and its raw twin meet the same pages.
void FreshCopy(const char* file) {
  UseWorkingCopy();
  fs::copy_file(kCache / file, file, fs::copy_options::overwrite_existing);
}

// ---- Raw SQLite ---------------------------------------------------------------

// One table and index as the raw benchmarks see it: the key columns and
// the SQL of a step, as the engine forms it.
struct RawIndex {
  const char* file;
  const char* table;
  const char* index;
  std::vector<std::string> columns;  // key columns, quoted
  std::vector<bool> text;            // which of them are texts

  std::string Select() const {
    std::string sql = "SELECT rowid, isam_seq";
    for (const auto& c : columns) sql += ", " + c;
    return sql + " FROM \"" + table + "\" INDEXED BY \"" + table + "." + index + "\"";
  }
  std::string OrderBy(bool desc) const {
    std::string sql = " ORDER BY ";
    for (const auto& c : columns) sql += c + (desc ? " DESC, " : ", ");
    return sql + "isam_seq" + (desc ? " DESC" : "") + " LIMIT 1";
  }
  std::string Beyond(const char* op) const {
    std::string left = "(", right = "(";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      left += columns[i] + ",";
      right += "?" + std::to_string(i + 1) + ",";
    }
    return " WHERE " + left + "isam_seq)" + op + right + "?" + std::to_string(columns.size() + 1) + ")";
  }
};

const RawIndex kCardsByName{"Names.MDB", "Names", "AssocName", {"\"NAME\""}, {true}};
const RawIndex kAppointmentsByDate{
    "Calendar.MDB", "Time", "CalDate", {"\"DATE\"", "\"TIME\"", "\"EVENT\""}, {false, false, true}};

// A raw cursor: the key of its current record held in locals, stepped with
// the engine's statement, wrapping round at the ends.
class RawCursor {
 public:
  RawCursor(Raw& raw, const RawIndex& ix, bool forward)
      : ix_(ix),
        step_(raw.Prepare(ix.Select() + ix.Beyond(forward ? ">" : "<") + ix.OrderBy(!forward))),
        wrap_(raw.Prepare(ix.Select() + ix.OrderBy(!forward))),
        key_(ix.columns.size()),
        ints_(ix.columns.size()) {
    Fetch(wrap_);
  }
  void Step() {
    std::size_t n = key_.size();
    for (std::size_t i = 0; i < n; ++i) {
      int p = static_cast<int>(i + 1);
      if (ix_.text[i]) {
        sqlite3_bind_text(step_, p, key_[i].data(), static_cast<int>(key_[i].size()), SQLITE_STATIC);
      } else {
        sqlite3_bind_int64(step_, p, ints_[i]);
      }
    }
    sqlite3_bind_int64(step_, static_cast<int>(n + 1), seq_);
    if (!Fetch(step_)) Fetch(wrap_);
  }
  sqlite3_int64 id() const { return id_; }

 private:
  bool Fetch(sqlite3_stmt* s) {
    bool row = sqlite3_step(s) == SQLITE_ROW;
    if (row) {
      id_ = sqlite3_column_int64(s, 0);
      seq_ = sqlite3_column_int64(s, 1);
      for (std::size_t i = 0; i < key_.size(); ++i) {
        int c = static_cast<int>(i + 2);
        if (ix_.text[i]) {
          scratch_.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                          static_cast<std::size_t>(sqlite3_column_bytes(s, c)));
          key_[i].swap(scratch_);
        } else {
          ints_[i] = sqlite3_column_int64(s, c);
        }
      }
    }
    sqlite3_reset(s);
    return row;
  }

  const RawIndex& ix_;
  sqlite3_stmt* step_;
  sqlite3_stmt* wrap_;
  std::vector<std::string> key_;
  std::vector<sqlite3_int64> ints_;
  std::string scratch_;
  sqlite3_int64 id_ = 0, seq_ = 0;
};

// ---- Cursor moves ---------------------------------------------------------------

struct Target {
  int channel;
  const char* index;
  const RawIndex* raw;
};
const Target kCardTarget{kNamesChannel, "AssocName", &kCardsByName};
const Target kAppointmentTarget{kTimeChannel, "CalDate", &kAppointmentsByDate};

// The database opened as the program opens it, positioned at a first record.
struct Opened {
  Isam isam;
  GroupTable groups;
  Opened() {
    UseWorkingCopy();
    if (!OpenDatabase(isam, groups)) std::abort();
  }
};

void EngineMove(benchmark::State& state, const Target& t, bool forward) {
  Opened db;
  db.isam.SetIndex(t.channel, t.index);
  forward ? db.isam.MoveFirst(t.channel) : db.isam.MoveLast(t.channel);
  for (auto _ : state) {
    if (forward) {
      db.isam.MoveNext(t.channel);
      if (db.isam.AtEnd(t.channel)) db.isam.MoveFirst(t.channel);
    } else {
      db.isam.MovePrevious(t.channel);
      if (db.isam.AtBeginning(t.channel)) db.isam.MoveLast(t.channel);
    }
  }
}

void RawMove(benchmark::State& state, const Target& t, bool forward) {
  UseWorkingCopy();
  Raw raw(t.raw->file);
  RawCursor cursor(raw, *t.raw, forward);
  for (auto _ : state) cursor.Step();
}

void BM_Cards_MoveNext_Engine(benchmark::State& s) { EngineMove(s, kCardTarget, true); }
void BM_Cards_MoveNext_Raw(benchmark::State& s) { RawMove(s, kCardTarget, true); }
void BM_Cards_MovePrevious_Engine(benchmark::State& s) { EngineMove(s, kCardTarget, false); }
void BM_Cards_MovePrevious_Raw(benchmark::State& s) { RawMove(s, kCardTarget, false); }
void BM_Appointments_MoveNext_Engine(benchmark::State& s) { EngineMove(s, kAppointmentTarget, true); }
void BM_Appointments_MoveNext_Raw(benchmark::State& s) { RawMove(s, kAppointmentTarget, true); }
void BM_Appointments_MovePrevious_Engine(benchmark::State& s) { EngineMove(s, kAppointmentTarget, false); }
void BM_Appointments_MovePrevious_Raw(benchmark::State& s) { RawMove(s, kAppointmentTarget, false); }
BENCHMARK(BM_Cards_MoveNext_Engine);
BENCHMARK(BM_Cards_MoveNext_Raw);
BENCHMARK(BM_Cards_MovePrevious_Engine);
BENCHMARK(BM_Cards_MovePrevious_Raw);
BENCHMARK(BM_Appointments_MoveNext_Engine);
BENCHMARK(BM_Appointments_MoveNext_Raw);
BENCHMARK(BM_Appointments_MovePrevious_Engine);
BENCHMARK(BM_Appointments_MovePrevious_Raw);

// ---- Seeks ----------------------------------------------------------------------

// Keys to seek: name beginnings for the cards, (date, time) for the
// appointments.
std::vector<std::string> NameKeys() {
  std::mt19937 rng(7);
  std::vector<std::string> keys;
  for (int i = 0; i < 4096; ++i) {
    std::string k = std::string(Any(rng, kFirst)) + " " + static_cast<char>('A' + rng() % 26);
    keys.push_back(Fit(k, 35));
  }
  return keys;
}

void BM_Cards_SeekGreaterOrEqual_Engine(benchmark::State& state) {
  Opened db;
  db.isam.SetIndex(kNamesChannel, "AssocName");
  std::vector<std::string> keys = NameKeys();
  std::size_t i = 0;
  std::vector<Value> key(1);
  for (auto _ : state) {
    key[0] = keys[i++ & 4095];
    db.isam.SeekGreaterOrEqual(kNamesChannel, key);
  }
}

void BM_Cards_SeekGreaterOrEqual_Raw(benchmark::State& state) {
  UseWorkingCopy();
  Raw raw("Names.MDB");
  sqlite3_stmt* seek = raw.Prepare(kCardsByName.Select() + " WHERE \"NAME\">=?1" + kCardsByName.OrderBy(false));
  std::vector<std::string> keys = NameKeys();
  std::size_t i = 0;
  std::string found;
  for (auto _ : state) {
    const std::string& k = keys[i++ & 4095];
    sqlite3_bind_text(seek, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    if (sqlite3_step(seek) == SQLITE_ROW) {
      found.assign(reinterpret_cast<const char*>(sqlite3_column_text(seek, 2)),
                   static_cast<std::size_t>(sqlite3_column_bytes(seek, 2)));
    }
    sqlite3_reset(seek);
  }
}

void BM_Appointments_SeekGreaterOrEqual_Engine(benchmark::State& state) {
  Opened db;
  std::mt19937 rng(11);
  std::vector<Value> key(2);
  for (auto _ : state) {
    key[0] = static_cast<std::int32_t>(1 + rng() % 44195);
    key[1] = static_cast<std::int32_t>((rng() % 24) * 3600);
    db.isam.SeekGreaterOrEqual(kTimeChannel, key);
  }
}

void BM_Appointments_SeekGreaterOrEqual_Raw(benchmark::State& state) {
  UseWorkingCopy();
  Raw raw("Calendar.MDB");
  sqlite3_stmt* seek = raw.Prepare(kAppointmentsByDate.Select() + " WHERE (\"DATE\",\"TIME\")>=(?1,?2)" +
                                   kAppointmentsByDate.OrderBy(false));
  std::mt19937 rng(11);
  std::string found;
  for (auto _ : state) {
    sqlite3_bind_int64(seek, 1, 1 + rng() % 44195);
    sqlite3_bind_int64(seek, 2, (rng() % 24) * 3600);
    if (sqlite3_step(seek) == SQLITE_ROW) {
      found.assign(reinterpret_cast<const char*>(sqlite3_column_text(seek, 4)),
                   static_cast<std::size_t>(sqlite3_column_bytes(seek, 4)));
    }
    sqlite3_reset(seek);
  }
}

BENCHMARK(BM_Cards_SeekGreaterOrEqual_Engine);
BENCHMARK(BM_Cards_SeekGreaterOrEqual_Raw);
BENCHMARK(BM_Appointments_SeekGreaterOrEqual_Engine);
BENCHMARK(BM_Appointments_SeekGreaterOrEqual_Raw);

// ---- Insert, Update, Delete ---------------------------------------------------

// The statements the engine runs for a record of `layout` in `table`.
std::string UpdateSql(const char* table, const pelm::engine::Layout& layout) {
  std::string sql = std::string("UPDATE \"") + table + "\" SET ";
  for (std::size_t i = 0; i < layout.size(); ++i) {
    sql += (i ? ", \"" : "\"") + layout[i].name + "\"=?" + std::to_string(i + 1);
  }
  return sql + " WHERE rowid=?" + std::to_string(layout.size() + 1);
}


// Writes per run: few enough that the changed pages stay in the page cache
// (a spill to the file would time the disk, not the engine).
constexpr int kWrites = 5000;

template <class Make>
void EngineInsert(benchmark::State& state, int channel, Make make) {
  FreshCopy(channel == kNamesChannel ? "Names.MDB" : "Calendar.MDB");
  Opened db;
  std::mt19937 rng(3);
  for (auto _ : state) Insert(db.isam, channel, make(rng));
}

template <class Make>
void RawInsert(benchmark::State& state, const char* file, const char* table,
               const pelm::engine::Layout& layout, Make make) {
  FreshCopy(file);
  Raw raw(file);
  sqlite3_stmt* insert = raw.Prepare(InsertSql(table, layout));
  sqlite3_int64 id = pelm::bench::GreatestId(raw, table);
  std::mt19937 rng(3);
  for (auto _ : state) {
    pelm::engine::Record r = ToRecord(make(rng));
    BindRecord(insert, r);
    pelm::bench::BindId(insert, layout, ++id);
    if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(raw.db()));
    sqlite3_reset(insert);
  }
}

void BM_Cards_Insert_Engine(benchmark::State& s) { EngineInsert(s, kNamesChannel, SampleCard); }
void BM_Cards_Insert_Raw(benchmark::State& s) { RawInsert(s, "Names.MDB", "Names", NameLayout(), SampleCard); }
void BM_Appointments_Insert_Engine(benchmark::State& s) { EngineInsert(s, kTimeChannel, Appointment); }
void BM_Appointments_Insert_Raw(benchmark::State& s) {
  RawInsert(s, "Calendar.MDB", "Time", AppointmentLayout(), Appointment);
}
BENCHMARK(BM_Cards_Insert_Engine)->Iterations(kWrites);
BENCHMARK(BM_Cards_Insert_Raw)->Iterations(kWrites);
BENCHMARK(BM_Appointments_Insert_Engine)->Iterations(kWrites);
BENCHMARK(BM_Appointments_Insert_Raw)->Iterations(kWrites);

// Update: the current record is rewritten with one field changed, then
// the cursor moves on (the move and the reading of the record are not
// timed). SQLite rewrites the entries of every index the statement names,
// which is all of them.
template <class R>
void EngineUpdate(benchmark::State& state, const Target& t) {
  FreshCopy(t.raw->file);
  Opened db;
  db.isam.SetIndex(t.channel, t.index);
  db.isam.MoveFirst(t.channel);
  R r;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Retrieve(db.isam, t.channel, r);
    r.COMMENT1 = Fit("Changed " + std::to_string(n++), 50);
    state.ResumeTiming();
    Update(db.isam, t.channel, r);
    state.PauseTiming();
    db.isam.MoveNext(t.channel);
    state.ResumeTiming();
  }
}

// The raw twin: a raw cursor gives the record id, the record is read and
// changed, and the timed part is the UPDATE the engine runs.
template <class R>
void RawUpdate(benchmark::State& state, const Target& t, const pelm::engine::Layout& layout) {
  FreshCopy(t.raw->file);
  Raw raw(t.raw->file);
  RawCursor cursor(raw, *t.raw, true);
  std::string cols;
  for (std::size_t i = 0; i < layout.size(); ++i) cols += (i ? ", \"" : "\"") + layout[i].name + "\"";
  sqlite3_stmt* read = raw.Prepare("SELECT " + cols + " FROM \"" + t.raw->table + "\" WHERE rowid=?1");
  sqlite3_stmt* update = raw.Prepare(UpdateSql(t.raw->table, layout));
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3_bind_int64(read, 1, cursor.id());
    sqlite3_step(read);
    pelm::engine::Record rec(layout.size());
    for (std::size_t i = 0; i < layout.size(); ++i) {
      int c = static_cast<int>(i);
      if (layout[i].type == pelm::engine::Type::Text) {
        rec[i] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(read, c)),
                             static_cast<std::size_t>(sqlite3_column_bytes(read, c)));
      } else {
        rec[i] = sqlite3_column_int(read, c);
      }
    }
    sqlite3_reset(read);
    R r;
    FromRecord(rec, r);
    r.COMMENT1 = Fit("Changed " + std::to_string(n++), 50);
    state.ResumeTiming();
    pelm::engine::Record changed = ToRecord(r);  // bound in place: it must outlive the step
    BindRecord(update, changed);
    sqlite3_bind_int64(update, static_cast<int>(layout.size() + 1), cursor.id());
    if (sqlite3_step(update) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(raw.db()));
    sqlite3_reset(update);
    state.PauseTiming();
    cursor.Step();
    state.ResumeTiming();
  }
}

void BM_Cards_Update_Engine(benchmark::State& s) { EngineUpdate<NameRecord>(s, kCardTarget); }
void BM_Cards_Update_Raw(benchmark::State& s) { RawUpdate<NameRecord>(s, kCardTarget, NameLayout()); }
void BM_Appointments_Update_Engine(benchmark::State& s) { EngineUpdate<AppointmentRecord>(s, kAppointmentTarget); }
void BM_Appointments_Update_Raw(benchmark::State& s) {
  RawUpdate<AppointmentRecord>(s, kAppointmentTarget, AppointmentLayout());
}
BENCHMARK(BM_Cards_Update_Engine)->Iterations(kWrites);
BENCHMARK(BM_Cards_Update_Raw)->Iterations(kWrites);
BENCHMARK(BM_Appointments_Update_Engine)->Iterations(kWrites);
BENCHMARK(BM_Appointments_Update_Raw)->Iterations(kWrites);

// Delete: the current record goes and the one after it becomes current, so
// the raw twin deletes and steps as well.
void EngineDelete(benchmark::State& state, const Target& t, Value start) {
  FreshCopy(t.raw->file);
  Opened db;
  db.isam.SetIndex(t.channel, t.index);
  db.isam.SeekGreaterOrEqual(t.channel, {start});
  for (auto _ : state) db.isam.Delete(t.channel);
}

void RawDelete(benchmark::State& state, const Target& t, bool text, sqlite3_int64 start_int,
               const char* start_text) {
  FreshCopy(t.raw->file);
  Raw raw(t.raw->file);
  const RawIndex& ix = *t.raw;
  sqlite3_stmt* seek = raw.Prepare(ix.Select() + " WHERE " + ix.columns[0] + ">=?1" + ix.OrderBy(false));
  sqlite3_stmt* step = raw.Prepare(ix.Select() + ix.Beyond(">") + ix.OrderBy(false));
  sqlite3_stmt* del = raw.Prepare(std::string("DELETE FROM \"") + ix.table + "\" WHERE rowid=?1");
  if (text) {
    sqlite3_bind_text(seek, 1, start_text, -1, SQLITE_STATIC);
  } else {
    sqlite3_bind_int64(seek, 1, start_int);
  }
  std::vector<std::string> key(ix.columns.size());
  std::vector<sqlite3_int64> ints(ix.columns.size());
  sqlite3_int64 id = 0, seq = 0;
  auto fetch = [&](sqlite3_stmt* s) {
    if (sqlite3_step(s) == SQLITE_ROW) {
      id = sqlite3_column_int64(s, 0);
      seq = sqlite3_column_int64(s, 1);
      for (std::size_t i = 0; i < key.size(); ++i) {
        int c = static_cast<int>(i + 2);
        if (ix.text[i]) {
          key[i].assign(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                        static_cast<std::size_t>(sqlite3_column_bytes(s, c)));
        } else {
          ints[i] = sqlite3_column_int64(s, c);
        }
      }
    }
    sqlite3_reset(s);
  };
  fetch(seek);
  for (auto _ : state) {
    sqlite3_bind_int64(del, 1, id);
    if (sqlite3_step(del) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(raw.db()));
    sqlite3_reset(del);
    for (std::size_t i = 0; i < key.size(); ++i) {
      int p = static_cast<int>(i + 1);
      if (ix.text[i]) {
        sqlite3_bind_text(step, p, key[i].data(), static_cast<int>(key[i].size()), SQLITE_STATIC);
      } else {
        sqlite3_bind_int64(step, p, ints[i]);
      }
    }
    sqlite3_bind_int64(step, static_cast<int>(key.size() + 1), seq);
    fetch(step);
  }
}

void BM_Cards_Delete_Engine(benchmark::State& s) { EngineDelete(s, kCardTarget, std::string("D")); }
void BM_Cards_Delete_Raw(benchmark::State& s) { RawDelete(s, kCardTarget, true, 0, "D"); }
void BM_Appointments_Delete_Engine(benchmark::State& s) { EngineDelete(s, kAppointmentTarget, 10000); }
void BM_Appointments_Delete_Raw(benchmark::State& s) { RawDelete(s, kAppointmentTarget, false, 10000, nullptr); }
BENCHMARK(BM_Cards_Delete_Engine)->Iterations(kWrites);
BENCHMARK(BM_Cards_Delete_Raw)->Iterations(kWrites);
BENCHMARK(BM_Appointments_Delete_Engine)->Iterations(kWrites);
BENCHMARK(BM_Appointments_Delete_Raw)->Iterations(kWrites);

// ---- Bulk insert ---------------------------------------------------------------

// 100,000 cards into an empty Names.MDB with its four indexes: through the
// engine committing about once a second (CommitIfDue after every card, as
// bulk work does), against raw SQLite in one transaction with the same page
// cache.
fs::path FreshNames() {
  fs::path dir = kCache.parent_path() / "bench-bulk";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(PELM_MANAGER_MDB, dir / "Manager.MDB");
  fs::path old = fs::current_path();
  fs::current_path(dir);
  {
    Isam isam;
    GroupTable groups;
    OpenDatabase(isam, groups);
  }
  fs::current_path(old);
  return dir;
}

void BM_BulkInsert100kCards_Engine(benchmark::State& state) {
  UseWorkingCopy();
  for (auto _ : state) {
    state.PauseTiming();
    fs::path old = fs::current_path();
    fs::current_path(FreshNames());
    {
      Isam isam;
      GroupTable groups;
      OpenDatabase(isam, groups);
      std::mt19937 rng(1992);
      std::vector<NameRecord> cards;
      for (int i = 0; i < kCards; ++i) cards.push_back(SampleCard(rng));
      state.ResumeTiming();
      for (const NameRecord& c : cards) {
        Insert(isam, kNamesChannel, c);
        isam.CommitIfDue();
      }
      isam.Commit();
      state.PauseTiming();
    }
    fs::current_path(old);
    state.ResumeTiming();
  }
}

void BM_BulkInsert100kCards_Raw(benchmark::State& state) {
  UseWorkingCopy();
  for (auto _ : state) {
    state.PauseTiming();
    fs::path dir = FreshNames();
    std::mt19937 rng(1992);
    std::vector<pelm::engine::Record> cards;
    for (int i = 0; i < kCards; ++i) cards.push_back(ToRecord(SampleCard(rng)));
    {
      Raw raw((dir / "Names.MDB").c_str(), false);
      sqlite3_stmt* insert = raw.Prepare(InsertSql("Names", NameLayout()));
      sqlite3_int64 id = pelm::bench::GreatestId(raw, "Names");
      state.ResumeTiming();
      raw.Exec("BEGIN");
      for (const auto& c : cards) {
        BindRecord(insert, c);
        pelm::bench::BindId(insert, NameLayout(), ++id);
        if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(raw.db()));
        sqlite3_reset(insert);
      }
      raw.Exec("COMMIT");
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BulkInsert100kCards_Engine)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkInsert100kCards_Raw)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// ---- New record ids ------------------------------------------------------------

// What giving each new record its id costs, three ways, for the same cards
// into an empty Names.MDB with its four indexes:
//   PELM   the engine's Insert: the id is one above the highest id given,
//          a mark the engine keeps in memory and writes (to isam_ids) only
//          when the record that holds it is deleted;
//   AUTO   raw SQL into the same table made with INTEGER PRIMARY KEY
//          AUTOINCREMENT, which leaves the id to SQLite: it reads and
//          writes its own mark (sqlite_sequence) in every insert, and so
//          gives no id twice also to rows a user adds with sqlite3;
//   floor  raw SQL that gives the id itself, as the engine does.
// 100,000 cards in one transaction, then 1,000 cards in a transaction
// each, as cards typed one at a time are committed at every wait for a
// key, with the bytes each way writes to the disk. The raw ways store the
// texts as the engine does (UTF-8 without trailing blanks), so that all
// three write the same rows, and isam_seq, which the engine keeps equal to
// the id, is given the same value in all three. The best of three runs of
// each, in processor time.
constexpr std::size_t kIdCards = 100000, kIdCommits = 1000;

// The insert of the raw floor without the id, which SQLite then gives.
std::string InsertWithoutIdSql(const pelm::engine::Layout& layout) {
  std::string sql = InsertSql("Names", layout);
  sql.erase(sql.find("isam_id, "), 9);
  const std::string id = "?" + std::to_string(layout.size() + 1) + ", ";
  sql.erase(sql.find(id, sql.find("VALUES")), id.size());
  return sql;
}

// Table "Names" of `file` made again, empty, with AUTOINCREMENT on its id:
// the engine's own statements for the table and its indexes, otherwise as
// they are.
void MakeAutoincrement(const fs::path& file) {
  Raw raw(file.c_str(), false);
  std::vector<std::string> schema;
  sqlite3_stmt* read = raw.Prepare(
      "SELECT sql FROM sqlite_schema WHERE tbl_name='Names' AND sql IS NOT NULL ORDER BY type='index'");
  while (sqlite3_step(read) == SQLITE_ROW) schema.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(read, 0)));
  sqlite3_reset(read);
  const std::string key = "INTEGER PRIMARY KEY";
  schema.at(0).insert(schema[0].find(key) + key.size(), " AUTOINCREMENT");
  raw.Exec("BEGIN");
  raw.Exec("DROP TABLE \"Names\"");
  for (const std::string& sql : schema) raw.Exec(sql);
  raw.Exec("COMMIT");
}

// The processor time and the bytes written to the disk of one way.
struct IdWay {
  double ms = 1e300, mb = 0;
  void Take(double run_ms, const pelm::bench::Written& written) {
    ms = std::min(ms, run_ms);
    mb = written.disk / 1e6;
  }
};

// The first `count` cards through the engine into Names.MDB of `dir`,
// committed every `per_commit`.
void EngineIds(IdWay& way, const fs::path& dir, const std::vector<NameRecord>& cards, std::size_t count,
               std::size_t per_commit) {
  pelm::bench::InDirectory in(dir);
  Isam isam;
  GroupTable groups;
  if (!OpenDatabase(isam, groups)) std::abort();
  double ms = 0;
  const pelm::bench::Written written = pelm::bench::WrittenBy([&] {
    ms = pelm::bench::Millis([&] {
      for (std::size_t i = 0; i < count; ++i) {
        Insert(isam, kNamesChannel, cards[i]);
        if ((i + 1) % per_commit == 0) isam.Commit();
      }
      isam.Commit();
    });
  });
  way.Take(ms, written);
}

// The same by raw SQL into `file`, giving the ids or leaving them to
// SQLite; the ids SQLite gave must be those the floor gives.
void RawIds(IdWay& way, const fs::path& file, const std::vector<pelm::engine::Record>& cards, std::size_t count,
            std::size_t per_commit, bool give_ids) {
  Raw raw(file.c_str(), false);
  sqlite3_stmt* insert = raw.Prepare(give_ids ? InsertSql("Names", NameLayout()) : InsertWithoutIdSql(NameLayout()));
  sqlite3_int64 id = pelm::bench::GreatestId(raw, "Names");
  double ms = 0;
  const pelm::bench::Written written = pelm::bench::WrittenBy([&] {
    ms = pelm::bench::Millis([&] {
      for (std::size_t i = 0; i < count; ++i) {
        if (i % per_commit == 0) raw.Exec("BEGIN");
        BindRecord(insert, cards[i]);
        pelm::bench::BindId(insert, NameLayout(), ++id);
        raw.Run(insert);
        if ((i + 1) % per_commit == 0 || i + 1 == count) raw.Exec("COMMIT");
      }
    });
  });
  sqlite3_stmt* check = raw.Prepare("SELECT count(*) FROM \"Names\" WHERE isam_id <> isam_seq");
  if (sqlite3_step(check) != SQLITE_ROW || sqlite3_column_int64(check, 0) != 0) {
    std::fprintf(stderr, "SQLite gave other ids than the floor\n");
    std::abort();
  }
  sqlite3_reset(check);
  way.Take(ms, written);
}

void BM_NewIds_EngineBesideAutoincrement(benchmark::State& state) {
  UseWorkingCopy();
  std::mt19937 rng(1992);
  std::vector<NameRecord> cards;
  std::vector<pelm::engine::Record> records;
  const pelm::engine::Layout& layout = NameLayout();
  for (std::size_t i = 0; i < kIdCards; ++i) {
    cards.push_back(SampleCard(rng));
    records.push_back(ToRecord(cards.back()));
    for (std::size_t f = 0; f < layout.size(); ++f) {
      if (std::string* text = std::get_if<std::string>(&records.back()[f])) {
        std::string stored;
        pelm::engine::StoreText(*text, layout[f].width, stored);
        text->swap(stored);
      }
    }
  }
  for (auto _ : state) {
    for (const std::size_t count : {kIdCards, kIdCommits}) {
      const std::size_t per_commit = count == kIdCards ? kIdCards : 1;
      IdWay engine, autoincrement, floor;
      for (int run = 0; run < 3; ++run) {
        EngineIds(engine, FreshNames(), cards, count, per_commit);
        RawIds(floor, FreshNames() / "Names.MDB", records, count, per_commit, true);
        const fs::path file = FreshNames() / "Names.MDB";
        MakeAutoincrement(file);
        RawIds(autoincrement, file, records, count, per_commit, false);
      }
      const std::string what = count == kIdCards ? "new ids: 100,000 cards in one transaction"
                                                 : "new ids: 1,000 cards, a transaction each";
      pelm::bench::Report(what.c_str(), engine.ms, floor.ms);
      pelm::bench::ReportAs("AUTO", "  ... AUTOINCREMENT", autoincrement.ms, floor.ms);
      pelm::bench::Report("  ... MB written to the disk", engine.mb, floor.mb, "MB");
      pelm::bench::ReportAs("AUTO", "  ... MB written to the disk", autoincrement.mb, floor.mb, "MB");
    }
  }
}
BENCHMARK(BM_NewIds_EngineBesideAutoincrement)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Opening ---------------------------------------------------------------------

// Bytes this process has read from files so far.
long long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string field;
  long long value = 0;
  while (io >> field >> value) {
    if (field == "rchar:") return value;
  }
  return 0;
}

// The four files of full size opened as start-up and an archive operation
// open them, and closed again.
void BM_OpenFourFiles_Engine(benchmark::State& state) {
  UseWorkingCopy();
  long long bytes = 0;
  for (auto _ : state) {
    long long before = BytesRead();
    Isam isam;
    GroupTable groups;
    if (!OpenDatabase(isam, groups)) std::abort();
    OpenArchive(isam);
    isam.CloseAll();
    bytes += BytesRead() - before;
  }
  state.counters["bytes_read"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  state.counters["files_bytes"] = static_cast<double>(fs::file_size("Calendar.MDB") + fs::file_size("Names.MDB") +
                                                      fs::file_size("Archive.MDB") + fs::file_size("Manager.MDB"));
}
BENCHMARK(BM_OpenFourFiles_Engine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
