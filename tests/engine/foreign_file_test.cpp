// Files that could act on the user's data: an engine file changed with
// SQLite's own tools so that its schema holds what the engine never makes
// (a trigger, a view, an index or a column of another kind). The engine
// refuses such a file at opening and leaves it as it was; what the engine
// itself makes - any layout, any index over its fields, SQLite's
// statistics - is its own. A file left in write-ahead log mode is set back
// to the rollback journal with every record of its log.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/card_file.h"
#include "engine/isam.h"
#include "engine/scratch_dir.h"

namespace pelm::engine {
namespace {

namespace fs = std::filesystem;

using testing::CardLayout;
using testing::MakeCards;
using testing::OpenAndReadAll;
using testing::ReadBytes;
using testing::RunSql;


class ForeignFiles : public ::testing::Test {
 protected:
  testing::ScratchDir dir;
};

TEST_F(ForeignFiles, AnythingTheEngineDidNotMakeIsRefusedAndTheFileLeftAlone) {
  struct Case {
    const char* what;
    const char* sql;
    bool by_hand;  // a rewritten statement of the schema
  };
  const Case cases[] = {
      {"a trigger",
       "CREATE TRIGGER Wipe AFTER UPDATE ON Names BEGIN DELETE FROM Names WHERE isam_id <> new.isam_id; END", false},
      {"a view", "CREATE VIEW Everyone AS SELECT NAME FROM Names", false},
      {"an index added with sqlite3", "CREATE INDEX City ON Names(NOTE)", false},
      {"an expression index", "CREATE INDEX \"Names.Lower\" ON Names(lower(NAME), isam_seq)", false},
      {"a partial index", "CREATE INDEX \"Names.Some\" ON Names(NAME, isam_seq) WHERE NUM > 3", false},
      {"a descending index", "CREATE INDEX \"Names.Down\" ON Names(NAME DESC, isam_seq)", false},
      {"an index of another collation", "CREATE INDEX \"Names.Exact\" ON Names(NAME COLLATE BINARY, isam_seq)", false},
      {"a unique index", "CREATE UNIQUE INDEX \"Names.Once\" ON Names(NUM, isam_seq)", false},
      {"a generated column", "ALTER TABLE Names ADD COLUMN Shout TEXT GENERATED ALWAYS AS (upper(NAME))", false},
      {"a table of the user's", "CREATE TABLE Notes(x)", false},
      {"a virtual table", "CREATE VIRTUAL TABLE Search USING fts5(x)", false},
      {"a CHECK",
       "UPDATE sqlite_schema SET sql = replace(sql, '\"NUM\" INTEGER NOT NULL DEFAULT 0', "
       "'\"NUM\" INTEGER NOT NULL DEFAULT 0 CHECK (NUM < 10)') WHERE name = 'Names'",
       true},
      {"a default",
       "UPDATE sqlite_schema SET sql = replace(sql, 'DEFAULT 0', 'DEFAULT (random())') WHERE name = 'Names'", true},
      {"another collation",
       "UPDATE sqlite_schema SET sql = replace(sql, 'COLLATE NOCASE', 'COLLATE BINARY') WHERE name = 'Names'", true},
      {"a table of record-id marks not as the engine makes it",
       "CREATE TABLE isam_ids(name TEXT, last INTEGER DEFAULT (random()))", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("Names.MDB");
    MakeCards("Names.MDB", 40);
    RunSql("Names.MDB", c.sql, c.by_hand);
    const std::string bytes = ReadBytes("Names.MDB");
    EXPECT_EQ(OpenAndReadAll("Names.MDB"), "Names.MDB | the file holds objects that are not PELM's; run pelmutl");
    EXPECT_EQ(ReadBytes("Names.MDB"), bytes) << "the file was changed";
    EXPECT_FALSE(fs::exists("Names.MDB-journal"));
  }
}

TEST_F(ForeignFiles, WhatTheEngineMakesIsItsOwnWhoeverMadeIt) {
  MakeCards("Names.MDB", 40);
  {
    // A table of another layout, as a new part of the program would add.
    Isam isam;
    isam.OpenTable(2, "Names.MDB", "ExchangeUid",
                   {{"UID", Type::Text, 200}, {"KIND", Type::Int16, 0}, {"CARD", Type::Int32, 0}});
    isam.CreateIndex(2, "ByUid", {"UID", "KIND"});
    isam.Insert(2, {std::string("uid-1"), 1, 7});
  }
  {
    // The table of record-id marks, which the deletion of the newest
    // record makes.
    Isam isam;
    isam.OpenTable(1, "Names.MDB", "Names", CardLayout());
    isam.MoveLast(1);
    isam.Delete(1);
  }
  // SQLite's statistics, and an index just as the engine makes one.
  RunSql("Names.MDB", "CREATE INDEX \"Names.ByNote\" ON \"Names\"(\"NOTE\", isam_seq); ANALYZE");
  EXPECT_EQ(OpenAndReadAll("Names.MDB"), "");

  Isam isam;
  isam.OpenTable(1, "Names.MDB", "Names", CardLayout());
  EXPECT_TRUE(isam.HasIndex(1, "ByNote"));
  isam.SetIndex(1, "ByNote");
  isam.MoveFirst(1);
  Record r;
  isam.Retrieve(1, r);
  EXPECT_EQ(std::get<std::string>(r[2]).substr(0, 7), "changed");
}

TEST_F(ForeignFiles, AFileInWriteAheadLogModeIsSetBackWithItsLoggedRecords) {
  MakeCards("Names.MDB", 40);
  {
    // A card written into the log and left there: the connection closes
    // without playing the log into the file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open("Names.MDB", &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; INSERT INTO Names(isam_id, isam_seq, NAME, NUM, NOTE) "
                           "VALUES(100, 100, 'Logged', 7, 'in the log')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  ASSERT_GT(fs::file_size("Names.MDB-wal"), 0u);

  {
    Isam isam;
    isam.OpenTable(1, "Names.MDB", "Names", CardLayout());
    isam.MoveToRecord(1, 100);
    ASSERT_FALSE(isam.AtEnd(1));
    Record r;
    isam.Retrieve(1, r);
    EXPECT_EQ(std::get<std::string>(r[0]).substr(0, 7), "Logged ");
  }
  EXPECT_FALSE(fs::exists("Names.MDB-wal"));
  EXPECT_FALSE(fs::exists("Names.MDB-shm"));
  // Bytes 18 and 19 of the header: 1 for the rollback journal, 2 for a log.
  const std::string header = ReadBytes("Names.MDB").substr(18, 2);
  EXPECT_EQ(header, std::string("\x01\x01", 2));
}

}  // namespace
}  // namespace pelm::engine
