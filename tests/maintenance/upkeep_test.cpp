// Repair and packing of real engine files: a names file as the program
// makes it, damaged in chosen pages (found through SQLite's page
// statistics), repaired; and packed. Afterwards the engine must open the
// file, read the records with their record ids, and walk every index in
// the right order.
#include "engine/upkeep.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/card_file.h"
#include "engine/isam.h"
#include "engine/scratch_dir.h"
#include "maintenance/names_file.h"
#include "platform/error.h"
#include "store/schema.h"

namespace pelm::engine {
namespace {

namespace fs = std::filesystem;
using namespace pelm::testing;
using platform::ProgramError;


class Upkeep : public ::testing::Test {
 protected:
  testing::ScratchDir dir;
};

// The repair as isamrepr runs it: knowing the program's files.
Repair RepairAsTheTool(const std::string& name) {
  RepairSetup setup;
  setup.catalogue = &store::PelmFiles();
  return RepairFile(name, setup);
}

// A card with only what the indexes of Names hold: NAME, ZIP, GROUP and EXT.
Record FromIndexesOnly(const Record& card) {
  Record only;
  for (const Column& c : store::NameLayout()) only.push_back(std::string(static_cast<std::size_t>(c.width), ' '));
  for (std::size_t field : {0u, 6u, 7u, 9u}) only[field] = card[field];
  return only;
}

TEST_F(Upkeep, ASoundFileIsLeftExactlyAsItIs) {
  MakeNames("Names.MDB", 500);
  const std::string bytes = ReadBytes("Names.MDB");
  const Repair repair = RepairFile("names.mdb");
  EXPECT_EQ(repair.line, "Names.MDB: sound; left as it is");
  EXPECT_FALSE(repair.rebuilt);
  EXPECT_TRUE(repair.whole);
  EXPECT_EQ(ReadBytes("Names.MDB"), bytes);
  EXPECT_EQ(FilesHere(), std::set<std::string>{"Names.MDB"});
}

// Every record readable from the table's pages comes back whole; one lost
// with its page comes back with what the indexes hold, and the summary
// counts and names it. The damaged file stays beside the rebuilt one,
// byte for byte.
TEST_F(Upkeep, ADamagedFileIsRebuiltWithEveryReadableRecord) {
  struct Case {
    const char* what;
    int cards;
    const char* tree;  // the b-tree damaged
    const char* kind;
    bool all_whole;  // else the cells of the damaged page come back from the indexes
  };
  const Case cases[] = {
      {"a leaf of the table", 3000, "Names", "leaf", false},
      {"the table's root, its only page", 12, "Names", "leaf", false},
      {"the inner page above the table's leaves", 3000, "Names", "internal", true},
      {"a leaf of an index", 3000, "Names.AssocName", "leaf", true},
      {"an inner page of an index", 3000, "Names.Grouping", "internal", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& file : FilesHere()) fs::remove(file);
    MakeNames("Names.MDB", c.cards);
    const Contents before = ReadNames("Names.MDB");
    auto [page, cells] = MiddlePage("Names.MDB", c.tree, c.kind);
    ASSERT_GT(page, 1) << "no such page";
    DamagePage("Names.MDB", page);
    ASSERT_NE(IntegrityCheck("Names.MDB"), "ok");
    const std::string damaged = ReadBytes("Names.MDB");

    const Repair repair = RepairAsTheTool("Names.MDB");
    const std::string given =
        c.all_whole ? "" : ", " + std::to_string(cells) + " of them given back from the indexes alone (NAME, ZIP, GROUP and EXT)";
    EXPECT_EQ(repair.line, "Names.MDB: damaged; rebuilt with " + Thousands(before.records.size()) +
                               " records" + given + " (1 unreadable page); the damaged file is kept as Names.MDB.damaged");
    EXPECT_EQ(repair.whole, c.all_whole);
    EXPECT_EQ(IntegrityCheck("Names.MDB"), "ok");
    EXPECT_EQ(FilesHere(), (std::set<std::string>{"Names.MDB", "Names.MDB.damaged"}));
    EXPECT_EQ(ReadBytes("Names.MDB.damaged"), damaged);

    const Contents after = ReadNames("Names.MDB");
    ASSERT_EQ(after.records.size(), before.records.size());
    int partial = 0;
    for (const auto& [id, record] : after.records) {
      const Record& was = before.records.at(id);
      if (record != was) {
        ++partial;
        EXPECT_EQ(record, FromIndexesOnly(was)) << "record " << id;
      }
    }
    EXPECT_EQ(partial, c.all_whole ? 0 : cells);
    // Each index gives the records in the order it gave before.
    EXPECT_EQ(after.orders, before.orders);
    // The engine goes on from the repaired file: a seek finds, an insert
    // takes a new id.
    Isam isam;
    isam.OpenTable(2, "Names.MDB", "Names", store::NameLayout(), OpenMode::kMustExist);
    isam.SetIndex(2, "AssocName");
    const Record& some = after.records.begin()->second;
    isam.SeekEqual(2, {some[0]});
    ASSERT_FALSE(isam.AtEnd(2));
    store::NameRecord fresh;
    fresh.NAME = "Fresh";
    store::Insert(isam, 2, fresh);
    EXPECT_GT(isam.CurrentRecordId(2), before.records.rbegin()->first);
  }
}

// An appointment given back from its indexes keeps DATE, TIME, its kind
// and EVENT; it has no lead (LEAD is its DATE), as the program keeps one
// without a lead, not a lead from 1980 on.
TEST_F(Upkeep, AnAppointmentGivenBackFromItsIndexesHasNoLead) {
  {
    Isam isam;
    isam.OpenTable(1, "Calendar.MDB", "Time", store::AppointmentLayout());
    isam.CreateIndex(1, "Permanent", {"MERIDIAN", "DATE", "EVENT"});
    isam.CreateIndex(1, "CalDate", {"DATE", "TIME", "EVENT"});
    for (int i = 0; i < 8; ++i) {
      store::AppointmentRecord r;
      r.DATE = 17000 + i;
      r.TIME = 32430;
      r.MERIDIAN = i % 2 ? "P" : " ";
      r.LEAD = r.DATE - 3;
      r.EVENT = "Meeting " + std::to_string(i);
      r.COMMENT1 = "lost with its page";
      store::Insert(isam, 1, r);
    }
  }
  DamagePage("Calendar.MDB", MiddlePage("Calendar.MDB", "Time", "leaf").first);
  const Repair repair = RepairAsTheTool("Calendar.MDB");
  EXPECT_NE(repair.line.find("rebuilt with 8 records, 8 of them given back from the indexes alone (DATE, TIME, "
                             "MERIDIAN and EVENT)"),
            std::string::npos)
      << repair.line;
  EXPECT_EQ(QueryText("Calendar.MDB", "SELECT group_concat((DATE - LEAD) || MERIDIAN || EVENT || COMMENT1, '|') FROM "
                                      "(SELECT * FROM Time ORDER BY isam_id)"),
            "0Meeting 0|0PMeeting 1|0Meeting 2|0PMeeting 3|0Meeting 4|0PMeeting 5|0Meeting 6|0PMeeting 7");
}

// Without the installed copy (an installation that lost it), the help
// texts come back as far as the damaged file still holds them, and the
// line says why no more could be done.
TEST_F(Upkeep, WithoutTheInstalledCopyTheHelpFileKeepsWhatItHas) {
  fs::copy_file(fs::path(PELM_BIN_DIR) / "../share/pelm/Manager.MDB", "Manager.MDB");
  DamagePage("Manager.MDB", MiddlePage("Manager.MDB", "Messages", "leaf").first, '\0');
  RepairSetup setup;
  setup.catalogue = &store::PelmFiles();
  setup.installed_copy = [](const std::string&) { return std::string(); };
  const Repair repair = RepairFile("Manager.MDB", setup);
  EXPECT_FALSE(repair.whole);
  EXPECT_NE(repair.line.find("; nothing could be taken from the installed copy (Manager.MDB: the program's "
                             "installation has no copy of it)"),
            std::string::npos)
      << repair.line;
  EXPECT_EQ(QueryText("Manager.MDB", "SELECT count(*) FROM Messages"), "22");
}

// Without an index that was read whole, nothing tells how many records a
// page that cannot be read held.
TEST_F(Upkeep, WithoutAnIndexTheRecordsOfALostPageAreUncounted) {
  {
    Isam isam;
    isam.OpenTable(2, "Names.MDB", "Names", store::NameLayout());
    for (int i = 0; i < 2000; ++i) {
      store::NameRecord r;
      r.NAME = "Card " + std::to_string(i);
      store::Insert(isam, 2, r);
    }
  }
  DamagePage("Names.MDB", MiddlePage("Names.MDB", "Names", "leaf").first);
  const Repair repair = RepairFile("Names.MDB");
  EXPECT_NE(repair.line.find(" records, an unknown number could not be read (1 unreadable page); "), std::string::npos)
      << repair.line;
  EXPECT_FALSE(repair.whole);
}

// A damaged file whose earlier copy is kept already is kept under the
// next number; neither earlier copy changes.
TEST_F(Upkeep, ADamagedFileIsKeptUnderTheNextFreeName) {
  MakeNames("Names.MDB", 3000);
  WriteBytes("names.mdb.DAMAGED", "an earlier copy, by another name's case");
  for (const char* kept : {"Names.MDB.damaged.2", "Names.MDB.damaged.3"}) {
    DamagePage("Names.MDB", MiddlePage("Names.MDB", "Names", "leaf").first);
    const std::string damaged = ReadBytes("Names.MDB");
    EXPECT_NE(RepairFile("Names.MDB").line.find(std::string("; the damaged file is kept as ") + kept), std::string::npos);
    EXPECT_EQ(ReadBytes(kept), damaged);
  }
  EXPECT_EQ(ReadBytes("names.mdb.DAMAGED"), "an earlier copy, by another name's case");
  EXPECT_EQ(FilesHere(),
            (std::set<std::string>{"Names.MDB", "names.mdb.DAMAGED", "Names.MDB.damaged.2", "Names.MDB.damaged.3"}));
}

TEST_F(Upkeep, AFileCutShortKeepsTheRecordsOfItsRemainingPages) {
  MakeNames("Names.MDB", 3000);
  const Contents before = ReadNames("Names.MDB");
  std::string bytes = ReadBytes("Names.MDB");
  WriteBytes("Names.MDB", bytes.substr(0, bytes.size() / 4096 * 2 / 3 * 4096));
  const Repair repair = RepairFile("Names.MDB");
  EXPECT_FALSE(repair.whole);
  EXPECT_EQ(IntegrityCheck("Names.MDB"), "ok");
  const Contents after = ReadNames("Names.MDB");
  EXPECT_FALSE(after.records.empty());
  EXPECT_LE(after.records.size(), before.records.size());
  // Records of the pages cut off come back with what some indexes still
  // hold of them, blanks for the rest, and nothing that was not theirs.
  std::size_t whole = 0;
  for (const auto& [id, record] : after.records) {
    const Record& was = before.records.at(id);
    whole += record == was;
    for (std::size_t field = 0; field < record.size(); ++field) {
      const std::string& text = std::get<std::string>(record[field]);
      if (record[field] != was[field]) {
        EXPECT_EQ(text, std::string(text.size(), ' ')) << id;
      }
    }
  }
  EXPECT_LT(whole, before.records.size());
}

// Bytes scribbled anywhere after the first page (the file's header and
// its list of tables), and whole pages of noise: the repair never reads
// outside its buffers (the sanitizers watch), and what it leaves is either
// the file as it was, with a clear failure, or a sound file the engine
// reads through in the order of every index that survived (the program
// makes a lost one again when it opens the file).
TEST_F(Upkeep, ScribbledFilesAreRepairedOrRefusedNeverMisread) {
  MakeNames("Original.MDB", 2000);
  const std::string original = ReadBytes("Original.MDB");
  std::mt19937 random(20240601);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string bytes = original;
    std::uniform_int_distribution<std::size_t> where(4096, bytes.size() - 1);
    int scribbles = 1 + round * 3;
    for (int i = 0; i < scribbles; ++i) bytes[where(random)] = static_cast<char>(random());
    if (round % 3 == 0) {
      // A whole page of noise that keeps its first byte, the kind of the
      // page, so that the reader goes into cells that are all garbage.
      std::size_t page = where(random) / 4096;
      for (std::size_t i = page * 4096 + 1; i < (page + 1) * 4096; ++i) bytes[i] = static_cast<char>(random());
    }
    WriteBytes("Names.MDB", bytes);
    for (const char* kept : {"Names.MDB.damaged", "Names.MDB.foreign"}) fs::remove(kept);
    try {
      RepairFile("Names.MDB");
    } catch (const ProgramError& e) {
      EXPECT_EQ(ReadBytes("Names.MDB"), bytes) << e.what();
      EXPECT_FALSE(fs::exists("Names.MDB.damaged"));
      continue;
    }
    EXPECT_EQ(IntegrityCheck("Names.MDB"), "ok");
    EXPECT_NO_THROW(ReadNames("Names.MDB"));
  }
}

// When the description of a table in the file's list of tables is garbled,
// the table cannot be made again; its records are not thrown away with
// the damaged file.
TEST_F(Upkeep, ATableWhoseDescriptionIsLostIsNotDroppedWithItsRecords) {
  const std::pair<const char*, const char*> garbles[] = {
      {"CREATE TABLE \"Names\"", "CREATE TABLE \"Nam\x01s\""},
      {"CREATE TABLE \"Names\"", "CREATE TABLf \"Names\""},
  };
  for (const auto& [from, to] : garbles) {
    SCOPED_TRACE(to);
    fs::remove("Names.MDB");
    MakeNames("Names.MDB", 3000);
    std::string bytes = ReadBytes("Names.MDB");
    std::size_t at = bytes.find(from);
    ASSERT_LT(at, 4096u);
    bytes.replace(at, std::string(from).size(), to);
    WriteBytes("Names.MDB", bytes);
    try {
      RepairFile("Names.MDB");
      ADD_FAILURE() << "the file was replaced";
    } catch (const ProgramError& e) {
      EXPECT_EQ(e.cause(),
                "the file's list of tables is damaged, and the records of a table it no longer describes cannot be "
                "placed; the file is left as it was");
    }
    EXPECT_EQ(ReadBytes("Names.MDB"), bytes);
    EXPECT_EQ(FilesHere(), std::set<std::string>{"Names.MDB"});
  }
}

const char* const kSchema = "SELECT type || ' ' || name || ': ' || sql FROM sqlite_schema ORDER BY name";

// A file whose schema holds what the engine does not make - which the
// program refuses to open - is rebuilt from its rows alone: every record
// and every index order of the engine's survive, the schema is again
// exactly the one the program makes, and the file as it was is kept.
TEST_F(Upkeep, AForeignFileIsRebuiltFromItsRowsAlone) {
  struct Case {
    const char* sql;
    bool by_hand;
    const char* left_out;  // as the summary names it
    bool damaged = false;  // the indexes no longer agree with the table: SQLite's check finds damage
  };
  const Case cases[] = {
      {"CREATE TRIGGER Wipe AFTER UPDATE ON Names BEGIN DELETE FROM Names WHERE isam_id <> new.isam_id; END", false,
       "trigger Wipe"},
      {"CREATE VIEW Everyone AS SELECT NAME FROM Names", false, "view Everyone"},
      {"CREATE INDEX \"Names.Lower\" ON Names(lower(NAME), isam_seq)", false, "index Names.Lower"},
      {"CREATE INDEX City ON Names(CITY)", false, "index City"},
      {"ALTER TABLE Names ADD COLUMN Shout TEXT GENERATED ALWAYS AS (upper(NAME))", false, "column Names.Shout"},
      {"ALTER TABLE Names ADD COLUMN Photo BLOB", false, "column Names.Photo"},
      {"CREATE TABLE Notes(x); INSERT INTO Notes VALUES('a note')", false, "table Notes"},
      {"CREATE VIRTUAL TABLE Search USING fts5(x)", false, "table Search"},
      {"UPDATE sqlite_schema SET sql = replace(sql, '\"ZIP\" TEXT(9) NOT NULL DEFAULT \'\'', "
       "'\"ZIP\" TEXT(9) NOT NULL DEFAULT \'\' CHECK (length(ZIP) < 3)') WHERE name = 'Names'",
       true, nullptr},
      {"UPDATE sqlite_schema SET sql = replace(sql, 'COLLATE NOCASE', 'COLLATE BINARY') WHERE name = 'Names'", true,
       nullptr, true},
      // The program's index over other fields: it would give the cards in
      // another order than the program asks for. The real one is made again.
      {"DROP INDEX \"Names.Alpha\"; CREATE INDEX \"Names.Alpha\" ON \"Names\"(\"ZIP\", isam_seq)", false,
       "index Names.Alpha"},
  };
  MakeNames("Plain.MDB", 10);
  const std::string engine_schema = QueryText("Plain.MDB", kSchema);
  fs::remove("Plain.MDB");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    for (const std::string& file : FilesHere()) fs::remove_all(file);
    MakeNames("Names.MDB", 1000);
    const Contents before = ReadNames("Names.MDB");
    RunSql("Names.MDB", c.sql, c.by_hand);
    EXPECT_THROW(ReadNames("Names.MDB"), ProgramError) << "the program opened the foreign file";

    const std::string foreign = ReadBytes("Names.MDB");
    const Repair repair = RepairAsTheTool("Names.MDB");
    const std::string kept = std::string("Names.MDB.") + (c.damaged ? "damaged" : "foreign");
    std::string expected = std::string("Names.MDB: ") + (c.damaged ? "damaged" : "holds objects that are not PELM's") +
                           "; rebuilt with " + std::to_string(before.records.size()) + " records";
    EXPECT_EQ(repair.line.substr(0, expected.size()), expected) << repair.line;
    if (c.left_out != nullptr) {
      EXPECT_NE(repair.line.find(std::string("; left out as not PELM's: ") + c.left_out), std::string::npos)
          << repair.line;
    }
    EXPECT_NE(repair.line.find("; the " + std::string(c.damaged ? "damaged" : "foreign") + " file is kept as " + kept),
              std::string::npos);
    EXPECT_TRUE(repair.whole);
    EXPECT_EQ(QueryText("Names.MDB", kSchema), engine_schema);
    EXPECT_EQ(FilesHere(), (std::set<std::string>{"Names.MDB", kept}));
    EXPECT_EQ(ReadBytes(kept), foreign);
    const Contents after = ReadNames("Names.MDB");
    EXPECT_EQ(after.records, before.records);
    EXPECT_EQ(after.orders, before.orders);
    EXPECT_EQ(RepairAsTheTool("Names.MDB").line, "Names.MDB: sound; left as it is");
  }
}

TEST_F(Upkeep, AFileInWriteAheadLogModeIsRepairedWithTheRecordsOfItsLog) {
  MakeNames("Names.MDB", 100);
  {
    // A card changed in the log and left there.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open("Names.MDB", &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; UPDATE Names SET CITY = 'Logged' WHERE isam_id = 3",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  ASSERT_GT(fs::file_size("Names.MDB-wal"), 0u);
  EXPECT_EQ(RepairFile("Names.MDB").line, "Names.MDB: sound; left as it is");
  EXPECT_EQ(FilesHere(), std::set<std::string>{"Names.MDB"});
  EXPECT_EQ(QueryText("Names.MDB", "PRAGMA journal_mode"), "delete");
  EXPECT_EQ(QueryText("Names.MDB", "SELECT rtrim(CITY) FROM Names WHERE isam_id = 3"), "Logged");
}

TEST_F(Upkeep, PackingCompactsAndKeepsThePreviousVersionAsTheBackup) {
  MakeNames("Names.MDB", 3000);
  const Contents before = ReadNames("Names.MDB");
  const std::string ids_before = QueryText("Names.MDB", "SELECT isam_id || ':' || isam_seq FROM Names");
  const std::string bytes = ReadBytes("Names.MDB");
  std::ofstream("NAMES.BAK") << "the backup of an earlier run";

  std::string summary = PackFile("names.mdb");
  EXPECT_EQ(summary.rfind("Names.MDB: packed from ", 0), 0u) << summary;
  EXPECT_LT(fs::file_size("Names.MDB"), bytes.size());
  EXPECT_EQ(ReadBytes("NAMES.BAK"), bytes) << "the backup is not the previous version";
  EXPECT_EQ(FilesHere(), (std::set<std::string>{"Names.MDB", "NAMES.BAK"}));
  EXPECT_EQ(IntegrityCheck("Names.MDB"), "ok");

  const Contents after = ReadNames("Names.MDB");
  EXPECT_EQ(after.records, before.records);
  EXPECT_EQ(after.orders, before.orders);
  EXPECT_EQ(QueryText("Names.MDB", "SELECT isam_id || ':' || isam_seq FROM Names"), ids_before);

  // Packed again: the file cannot shrink further, and the backup is
  // replaced by the version just packed.
  const std::string packed = ReadBytes("Names.MDB");
  PackFile("Names.MDB");
  EXPECT_LE(fs::file_size("Names.MDB"), packed.size());
  EXPECT_EQ(ReadBytes("NAMES.BAK"), packed);
}

// The ids of deleted records stay given after a pack and after a rebuild:
// the mark of the newest id the file keeps comes through, and a rebuild
// also counts the records it could not keep.
TEST_F(Upkeep, TheIdsOfDeletedRecordsAreNotGivenAgainAfterPackingOrRepair) {
  auto newest_after_insert = [] {
    Isam isam;
    isam.OpenTable(2, "Names.MDB", "Names", store::NameLayout());
    store::Insert(isam, 2, store::NameRecord{});
    return isam.CurrentRecordId(2);
  };
  MakeNames("Names.MDB", 100);
  RecordId newest = 0;
  {
    Isam isam;
    isam.OpenTable(2, "Names.MDB", "Names", store::NameLayout());
    for (int i = 0; i < 3; ++i) {
      isam.MoveLast(2);
      if (i == 0) newest = isam.CurrentRecordId(2);
      isam.Delete(2);
    }
  }
  PackFile("Names.MDB");
  EXPECT_EQ(newest_after_insert(), newest + 1);
  newest += 1;
  {
    Isam isam;
    isam.OpenTable(2, "Names.MDB", "Names", store::NameLayout());
    isam.MoveLast(2);
    isam.Delete(2);
  }
  RunSql("Names.MDB", "CREATE VIEW Everyone AS SELECT NAME FROM Names");
  EXPECT_TRUE(RepairFile("Names.MDB").rebuilt);
  EXPECT_EQ(newest_after_insert(), newest + 1);
}

// A names file of the earlier text format (code page 437 padded, no mark;
// tests/store/earlier_format) comes out of the repair of its damage and out
// of packing in the present one: UTF-8 texts, marked, the records as before.
TEST_F(Upkeep, FilesOfTheEarlierTextFormatComeOutInThePresentOne) {
  const fs::path earlier = fs::path(PELM_EARLIER_FORMAT_DIR) / "Names.MDB";
  struct Case {
    const char* what;
    bool damage;
  };
  for (const Case& c : {Case{"packed", false}, Case{"repaired", true}}) {
    SCOPED_TRACE(c.what);
    fs::remove("Names.MDB");
    fs::remove("Names.bak");
    fs::copy_file(earlier, "Names.MDB");
    ASSERT_EQ(QueryText("Names.MDB", "PRAGMA user_version"), "0");
    if (c.damage) DamagePage("Names.MDB", MiddlePage("Names.MDB", "Names.AssocName", "leaf").first);
    const std::string summary = c.damage ? RepairFile("Names.MDB").line : PackFile("Names.MDB");
    EXPECT_NE(summary.find("its texts were converted to UTF-8"), std::string::npos) << summary;
    EXPECT_EQ(IntegrityCheck("Names.MDB"), "ok");
    EXPECT_EQ(QueryText("Names.MDB", "PRAGMA user_version"), "1");
    EXPECT_EQ(QueryText("Names.MDB", "SELECT NAME || '|' || COMMENT1 || '|' FROM Names WHERE isam_id IN (1, 5)"),
              "Jos\u00E9 M\u00FCller|He said \"hi\", twice|\n\u00C9mile Zola|\u2500\u2500 a line \u2550\u2550|");
    const Contents after = ReadNames("Names.MDB");
    EXPECT_EQ(after.records.size(), 14u);
    EXPECT_EQ(std::get<std::string>(after.records.at(1)[0]), "Jos\x82 M\x81ller" + std::string(24, ' '));
    EXPECT_EQ(after.orders.at("AssocName").size(), 14u);
  }
}

TEST_F(Upkeep, FilesThatCannotBeRepairedOrPackedAreLeftAsTheyWere) {
  struct Case {
    const char* what;
    void (*make)();
    bool repair;  // else pack
    const char* where;
    const char* cause;
  };
  auto text_file = [] { WriteBytes("Names.MDB", std::string(9000, 'x')); };
  auto damaged = [] {
    MakeNames("Names.MDB", 3000);
    DamagePage("Names.MDB", MiddlePage("Names.MDB", "Names", "leaf").first, '\0');
  };
  auto no_page_size = [] {
    MakeNames("Names.MDB", 30);
    std::string bytes = ReadBytes("Names.MDB");
    bytes[16] = 3;  // a page size of 784, no power of two
    WriteBytes("Names.MDB", bytes);
  };
  const Case cases[] = {
      {"repair: a missing file", [] {}, true, "missing.mdb", "the file does not exist"},
      {"pack: a missing file", [] {}, false, "missing.mdb", "the file does not exist"},
      {"repair: a text file", text_file, true, "Names.MDB", "the file is not a database"},
      {"pack: a text file", text_file, false, "Names.MDB", "the file is not a database"},
      {"repair: a header without a page size", no_page_size, true, "Names.MDB",
       "the file's header is damaged beyond repair (no page size)"},
      {"pack: a damaged file", damaged, false, "Names.MDB", "the file is damaged and is not packed (repair it first)"},
      {"repair: a directory", [] { fs::create_directory("Names.MDB"); }, true, "Names.MDB",
       "the name belongs to a directory, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("Names.MDB");
    c.make();
    const std::set<std::string> files = FilesHere();
    const std::string bytes = fs::is_regular_file("Names.MDB") ? ReadBytes("Names.MDB") : "";
    const std::string name = std::string(c.where) == "missing.mdb" ? "missing.mdb" : "names.mdb";
    try {
      c.repair ? RepairFile(name).line : PackFile(name);
      ADD_FAILURE() << "no failure";
    } catch (const ProgramError& e) {
      EXPECT_EQ(e.where(), c.where);
      EXPECT_EQ(e.cause(), c.cause);
    }
    EXPECT_EQ(FilesHere(), files);
    if (!bytes.empty()) {
      EXPECT_EQ(ReadBytes("Names.MDB"), bytes);
    }
  }
}

// What a killed repair or pack left beside the file - its new version
// (empty, or a database) and that version's journal - goes with the next
// run of the same tool on the file; every other file stays.
TEST_F(Upkeep, TheLeftoversOfKilledRunsGoAndNothingElse) {
  MakeNames("Names.MDB", 30);
  const std::string database = ReadBytes("Names.MDB");
  struct Case {
    const char* file;
    std::string bytes;
    const char* gone_with;  // the work whose next run removes it, or nullptr
  };
  const Case cases[] = {
      {"Names.MDB-pack-Ab3xY9", "", "pack"},
      {"Names.MDB-pack-Qw8Er2", database, "pack"},
      {"Names.MDB-pack-Qw8Er2-journal", "a journal", "pack"},
      {"Names.MDB-pack-Orphan-journal", "a journal", "pack"},
      {"Names.MDB-repair-Zx5Cv7", database, "repair"},
      {"Names.MDB-repair-Zx5Cv7-journal", "", "repair"},
      {"Names.MDB-repair-Ab3xY9", "", "repair"},
      {"Names.MDB-pack-notes1", "the user's own notes", nullptr},
      {"Names.MDB-pack-notes1-journal", "its journal is no journal", nullptr},
      {"Names.MDB-pack-abc", "", nullptr},
      {"Names.MDB-pack-Ab3xY9.txt", "", nullptr},
      {"Names.MDB-pack-Ab3_Y9", "", nullptr},
      {"Calendar.MDB-pack-Ab3xY9", "", nullptr},
      {"Names.MDB.damaged", database, nullptr},
      {"Names.bak", database, nullptr},
  };
  for (const Case& c : cases) WriteBytes(c.file, c.bytes);
  ::symlink("Names.MDB", "Names.MDB-pack-Link01");
  for (const char* work : {"repair", "pack"}) {
    SCOPED_TRACE(work);
    if (std::string(work) == "repair") {
      RepairFile("names.mdb");
    } else {
      PackFile("names.mdb");
    }
    for (const Case& c : cases) {
      const bool gone = c.gone_with != nullptr && (std::string(c.gone_with) == "repair" || std::string(work) == "pack");
      EXPECT_EQ(fs::exists(c.file), !gone) << c.file;
      if (!gone && std::string(c.file) != "Names.bak") {
        EXPECT_EQ(ReadBytes(c.file), c.bytes) << c.file;
      }
    }
    EXPECT_TRUE(fs::is_symlink("Names.MDB-pack-Link01"));
  }
}

// The archive's table of the card each copy came from (CopyOf) is the
// engine's own: the program opens the file, a sound archive is left as it
// is, and a rebuild and a pack keep its rows and its indexes.
TEST_F(Upkeep, TheArchivesTableOfCopiesComesThroughRepairAndPacking) {
  {
    Isam isam;
    store::OpenArchive(isam);
    for (int i = 1; i <= 50; ++i) {
      store::NameRecord card;
      card.NAME = "Dup Name";
      card.STREET = std::to_string(i) + " Main Street";
      store::Insert(isam, store::kArchiveChannel, card);
      store::Insert(isam, store::kCopyOfChannel,
                    store::CopyOfRecord{static_cast<std::int32_t>(isam.CurrentRecordId(store::kArchiveChannel)), 1000 + i});
    }
  }
  const std::string pairs_sql = "SELECT group_concat(COPY || ':' || CARD) FROM (SELECT * FROM CopyOf ORDER BY COPY)";
  const std::string pairs = QueryText("Archive.MDB", pairs_sql);
  const std::string schema = QueryText("Archive.MDB", kSchema);
  ASSERT_NE(schema.find("index CopyOf.Card"), std::string::npos) << schema;
  const std::string bytes = ReadBytes("Archive.MDB");
  RepairFile("Archive.MDB");
  EXPECT_EQ(ReadBytes("Archive.MDB"), bytes) << "a sound archive was rebuilt";

  RunSql("Archive.MDB", "CREATE VIEW Everyone AS SELECT NAME FROM Names");
  RepairFile("Archive.MDB");
  EXPECT_EQ(QueryText("Archive.MDB", kSchema), schema);
  EXPECT_EQ(QueryText("Archive.MDB", pairs_sql), pairs);
  PackFile("Archive.MDB");
  EXPECT_EQ(QueryText("Archive.MDB", kSchema), schema);
  EXPECT_EQ(QueryText("Archive.MDB", pairs_sql), pairs);
  Isam isam;
  EXPECT_NO_THROW(store::OpenArchive(isam));
}

TEST(UpkeepNames, TheBackupTakesTheExtensionBak) {
  const std::pair<const char*, const char*> cases[] = {
      {"Names.MDB", "Names.bak"},
      {"calendar.mdb", "calendar.bak"},
      {"Archive", "Archive.bak"},
      {"old.names.mdb", "old.names.bak"},
      {"data.d/Names", "data.d/Names.bak"},
      {".hidden", ".hidden.bak"},
  };
  for (const auto& [name, backup] : cases) EXPECT_EQ(BackupName(name), backup) << name;
}

}  // namespace
}  // namespace pelm::engine

namespace pelm::engine {
namespace {

// What the exchange keeps in a file - a whole component of any length, in
// UTF-8 as the other program wrote it, and the card as stored from it - is
// kept by the pack and by a repair that rebuilds the file from its rows.
TEST(UpkeepOfTheExchange, KeptComponentsSurviveThePackAndTheRebuild) {
  testing::ScratchDir dir;
  std::string text = "BEGIN:VCARD\r\nFN:Ren\xC3\xA9 \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\r\nPHOTO;ENCODING=b:";
  for (int i = 0; i < 30000; ++i) text += static_cast<char>('A' + i % 26);
  text += "\r\nEND:VCARD\r\n";
  {
    Isam isam;
    isam.SetCatalogue(store::PelmFiles());
    store::OpenDataFiles(isam);
    store::OpenExchangeTables(isam);
    store::ExchangeOriginalRecord o;
    o.KIND = "C";
    o.TEXT = text;
    store::Insert(isam, store::kNamesOriginalChannel, o);
    store::KeptCardRecord k;
    k.RECORD = 1;
    k.ORIGINAL = static_cast<std::int32_t>(isam.CurrentRecordId(store::kNamesOriginalChannel));
    k.card.NAME = std::string("Ren\x82") + std::string(31, ' ');
    store::Insert(isam, store::kNamesKeptChannel, k);
  }
  auto kept = [&](const char* when) {
    Isam isam;
    isam.SetCatalogue(store::PelmFiles());
    store::OpenDataFiles(isam);
    store::OpenExchangeTables(isam);
    isam.MoveFirst(store::kNamesOriginalChannel);
    ASSERT_FALSE(isam.AtEnd(store::kNamesOriginalChannel)) << when;
    store::ExchangeOriginalRecord o;
    store::Retrieve(isam, store::kNamesOriginalChannel, o);
    EXPECT_EQ(o.TEXT, text) << when;
    isam.MoveFirst(store::kNamesKeptChannel);
    ASSERT_FALSE(isam.AtEnd(store::kNamesKeptChannel)) << when;
    store::KeptCardRecord k;
    store::Retrieve(isam, store::kNamesKeptChannel, k);
    EXPECT_EQ(k.card.NAME.substr(0, 4), "Ren\x82") << when;
  };
  PackFile("Names.MDB");
  kept("packed");
  // A trigger makes the file foreign: the repair rebuilds it from its rows.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open("Names.MDB", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TRIGGER Wipe AFTER UPDATE ON Names BEGIN SELECT 1; END", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const Repair repair = RepairAsTheTool("Names.MDB");
  EXPECT_TRUE(repair.rebuilt) << repair.line;
  kept("rebuilt");
}

}  // namespace
}  // namespace pelm::engine
