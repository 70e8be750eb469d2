// The record layouts, the opening of the database and the archive, and the
// generated help database.
#include "store/schema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/scratch_dir.h"
#include "platform/error.h"

namespace pelm::store {
namespace {

using engine::Isam;


bool Exists(const char* name) { return std::filesystem::exists(name); }

// The names of the engine's indexes in a file, read from outside.
std::set<std::string> IndexesIn(const std::string& file) {
  sqlite3* db = nullptr;
  std::set<std::string> out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type='index'", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      out.insert(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return out;
}

TEST(Layouts, HaveTheirByteTotals) {
  EXPECT_EQ(LayoutBytes(NameLayout()), 392);
  EXPECT_EQ(LayoutBytes(MessageLayout()), 462);
  EXPECT_EQ(LayoutBytes(GroupLayout()), 28);
  // 166 with a 16-bit LEAD; LEAD is held in 32 bits so that entries after
  // day 32767 (September 2069) can carry one.
  EXPECT_EQ(LayoutBytes(AppointmentLayout()), 168);
}

class OpenDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(PELM_MANAGER_MDB, std::filesystem::path(dir.path()) / "Manager.MDB");
  }
  testing::ScratchDir dir;
  GroupTable groups;
};

TEST_F(OpenDatabaseTest, FirstRunCreatesTheFilesAndAllSixIndexes) {
  {
    Isam isam;
    ASSERT_TRUE(OpenDatabase(isam, groups));
    EXPECT_EQ(isam.GetIndex(kTimeChannel), "CalDate");
    EXPECT_EQ(isam.GetIndex(kNamesChannel), "AssocName");
    EXPECT_EQ(isam.GetIndex(kGroupChannel), "Grouper");
    EXPECT_EQ(isam.GetIndex(kMessagesChannel), "Mess");
  }
  EXPECT_EQ(IndexesIn("Calendar.MDB"), (std::set<std::string>{"Time.Permanent", "Time.CalDate"}));
  EXPECT_EQ(IndexesIn("Names.MDB"), (std::set<std::string>{"Names.Grouping", "Names.Alpha",
                                                           "Names.ZipCode", "Names.AssocName"}));
  EXPECT_FALSE(Exists("Archive.MDB"));
}

}  // namespace
}  // namespace pelm::store
