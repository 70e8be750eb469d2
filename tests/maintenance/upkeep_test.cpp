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

TEST_F(Upkeep, ASoundFileIsLeftExactlyAsItIs) {
  MakeNames("Names.MDB", 500);
  const std::string bytes = ReadBytes("Names.MDB");
  EXPECT_EQ(RepairFile("names.mdb"), "Names.MDB: sound; left as it is");
  EXPECT_EQ(ReadBytes("Names.MDB"), bytes);
  EXPECT_EQ(FilesHere(), std::set<std::string>{"Names.MDB"});
}

TEST_F(Upkeep, ADamagedFileIsRebuiltWithEveryReadableRecord) {
  struct Case {
    const char* what;
    const char* tree;  // the b-tree damaged
    const char* kind;
    bool all_survive;  // else exactly the cells of the damaged page are lost
  };
  const Case cases[] = {
      {"a leaf of the table", "Names", "leaf", false},
      {"the inner page above the table's leaves", "Names", "internal", true},
      {"a leaf of an index", "Names.AssocName", "leaf", true},
      {"an inner page of an index", "Names.Grouping", "internal", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("Names.MDB");
    MakeNames("Names.MDB", 3000);
    const Contents before = ReadNames("Names.MDB");
    auto [page, cells] = MiddlePage("Names.MDB", c.tree, c.kind);
    ASSERT_GT(page, 1) << "no such page";
    DamagePage("Names.MDB", page);
    ASSERT_NE(IntegrityCheck("Names.MDB"), "ok");

    std::string summary = RepairFile("Names.MDB");
    EXPECT_EQ(summary.rfind("Names.MDB: damaged; rebuilt with ", 0), 0u) << summary;
    EXPECT_EQ(IntegrityCheck("Names.MDB"), "ok");
    EXPECT_EQ(FilesHere(), std::set<std::string>{"Names.MDB"});

    const Contents after = ReadNames("Names.MDB");
    std::size_t expected = before.records.size() - (c.all_survive ? 0 : static_cast<std::size_t>(cells));
    EXPECT_EQ(after.records.size(), expected) << summary;
    for (const auto& [id, record] : after.records) {
      auto was = before.records.find(id);
      ASSERT_NE(was, before.records.end()) << "record " << id << " was not there before";
      EXPECT_EQ(record, was->second) << "record " << id;
    }
    // Each index gives the surviving records in the order it gave before.
    for (const auto& [index, order] : before.orders) {
      std::vector<RecordId> surviving;
      for (RecordId id : order) {
        if (after.records.count(id)) surviving.push_back(id);
      }
      EXPECT_EQ(after.orders.at(index), surviving) << "index " << index;
    }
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

TEST_F(Upkeep, AFileCutShortKeepsTheRecordsOfItsRemainingPages) {
  MakeNames("Names.MDB", 3000);
  const Contents before = ReadNames("Names.MDB");
  std::string bytes = ReadBytes("Names.MDB");
  WriteBytes("Names.MDB", bytes.substr(0, bytes.size() / 4096 * 2 / 3 * 4096));
  RepairFile("Names.MDB");
  EXPECT_EQ(IntegrityCheck("Names.MDB"), "ok");
  const Contents after = ReadNames("Names.MDB");
  EXPECT_FALSE(after.records.empty());
  EXPECT_LT(after.records.size(), before.records.size());
  for (const auto& [id, record] : after.records) EXPECT_EQ(record, before.records.at(id)) << id;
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
    try {
      RepairFile("Names.MDB");
    } catch (const ProgramError& e) {
      EXPECT_EQ(ReadBytes("Names.MDB"), bytes) << e.what();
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
// and every index order of the engine's survive, and the schema is again
// exactly the one the program makes.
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

    const std::string summary = RepairFile("Names.MDB");
    std::string expected = std::string("Names.MDB: ") + (c.damaged ? "damaged" : "holds objects that are not PELM's") +
                           "; rebuilt with " + std::to_string(before.records.size()) + " records in 1 table";
    EXPECT_EQ(summary.substr(0, expected.size()), expected) << summary;
    if (c.left_out != nullptr) {
      EXPECT_NE(summary.find(std::string("; left out as not PELM's: ") + c.left_out), std::string::npos) << summary;
    }
    EXPECT_EQ(QueryText("Names.MDB", kSchema), engine_schema);
    EXPECT_EQ(FilesHere(), std::set<std::string>{"Names.MDB"});
    const Contents after = ReadNames("Names.MDB");
    EXPECT_EQ(after.records, before.records);
    EXPECT_EQ(after.orders, before.orders);
    EXPECT_EQ(RepairFile("Names.MDB"), "Names.MDB: sound; left as it is");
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
  EXPECT_EQ(RepairFile("Names.MDB"), "Names.MDB: sound; left as it is");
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
  EXPECT_NE(RepairFile("Names.MDB").find("rebuilt"), std::string::npos);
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
    const std::string summary = c.damage ? RepairFile("Names.MDB") : PackFile("Names.MDB");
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
      c.repair ? RepairFile(name) : PackFile(name);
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
