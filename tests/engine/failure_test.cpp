// Files the engine cannot use: not a database, damaged, read-only, in a
// directory that cannot be written, missing, on a full disk. Each gives a
// ProgramError that names the file and says the cause in words, never a
// crash, and the file is left as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/card_file.h"
#include "engine/child_process.h"
#include "engine/isam.h"
#include "engine/scratch_dir.h"
#include "platform/error.h"

namespace pelm::engine {
namespace {

using platform::ProgramError;
namespace fs = std::filesystem;

using testing::CardLayout;
using testing::MakeCards;
using testing::OpenAndReadAll;
using testing::ReadBytes;
using testing::WriteBytes;

class EngineFailures : public ::testing::Test {
 protected:
  testing::ScratchDir dir;
};

TEST_F(EngineFailures, ForeignAndDamagedFilesAreNamedAndLeftAlone) {
  struct Case {
    const char* what;
    std::string (*make)();  // returns the bytes of Names.MDB
    const char* cause;
  };
  const Case cases[] = {
      {"a text file",
       [] {
         std::string text;
         for (int i = 0; i < 200; ++i) text += "Smith, John, 12 Main Street\r\n";
         return text;
       },
       "the file is not a database"},
      {"a damaged header",
       [] {
         MakeCards("Names.MDB", 300);
         std::string bytes = ReadBytes("Names.MDB");
         bytes.replace(0, 16, std::string(16, 'X'));
         return bytes;
       },
       "the file is not a database"},
      {"pages overwritten in the middle",
       [] {
         MakeCards("Names.MDB", 3000);
         std::string bytes = ReadBytes("Names.MDB");
         std::size_t middle = bytes.size() / 2 / 4096 * 4096;
         bytes.replace(middle, 3 * 4096, std::string(3 * 4096, '\xA5'));
         return bytes;
       },
       "the file is damaged; run pelmutl"},
      {"a file cut short",
       [] {
         MakeCards("Names.MDB", 3000);
         std::string bytes = ReadBytes("Names.MDB");
         return bytes.substr(0, bytes.size() / 3);
       },
       "the file is damaged; run pelmutl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("Names.MDB");
    std::string bytes = c.make();
    WriteBytes("Names.MDB", bytes);
    std::string failure = OpenAndReadAll("Names.MDB");
    EXPECT_EQ(failure, std::string("Names.MDB | ") + c.cause);
    EXPECT_EQ(ReadBytes("Names.MDB"), bytes) << "the file was changed";
    EXPECT_FALSE(fs::exists("Names.MDB-journal"));
  }
}

// A file cut short while the program has it open: whatever operation meets
// the damage first - a step, a seek and change, an insert whose new record
// id collides with one the lost pages held - says so as the opening of a
// damaged file does, and the engine's own words never show.
TEST_F(EngineFailures, DamageMetInTheMiddleOfASessionReadsAsDamage) {
  const std::pair<const char*, void (*)(Isam&)> operations[] = {
      {"an insert", [](Isam& isam) { isam.Insert(1, {std::string("New"), 5, std::string("x")}); }},
      {"a walk",
       [](Isam& isam) {
         Record r;
         for (isam.MoveFirst(1); !isam.AtEnd(1); isam.MoveNext(1)) isam.Retrieve(1, r);
       }},
      {"a change",
       [](Isam& isam) {
         isam.SeekEqual(1, {1500});
         Record r;
         isam.Retrieve(1, r);
         r[2] = std::string("changed");
         isam.Update(1, r);
       }},
  };
  for (const auto& [what, operation] : operations) {
    SCOPED_TRACE(what);
    fs::remove("Names.MDB");
    MakeCards("Names.MDB", 3000);
    try {
      Isam isam;
      isam.OpenTable(1, "Names.MDB", "Names", CardLayout());
      isam.SetIndex(1, "ByNum");
      isam.MoveFirst(1);
      isam.Commit();  // the wait for a key, during which the file is cut short
      ::truncate("Names.MDB", static_cast<off_t>(fs::file_size("Names.MDB") / 3 / 4096 * 4096));
      operation(isam);
      isam.Commit();
      ADD_FAILURE() << "the damage went unnoticed";
    } catch (const ProgramError& e) {
      EXPECT_EQ(e.where() + " | " + e.cause(), "Names.MDB | the file is damaged; run pelmutl");
    }
  }
}

TEST_F(EngineFailures, NamesAreFoundWithoutRegardToCase) {
  WriteBytes("names.mdb", "not a database at all, just a few words in a file\n");
  EXPECT_EQ(OpenAndReadAll("Names.MDB"), "names.mdb | the file is not a database");
  EXPECT_FALSE(fs::exists("Names.MDB"));
}

TEST_F(EngineFailures, MissingFilesAreCreatedOnlyWhenAllowed) {
  EXPECT_EQ(OpenAndReadAll("Manager.MDB", OpenMode::kMustExist), "Manager.MDB | the file does not exist");
  EXPECT_FALSE(fs::exists("Manager.MDB"));

  MakeCards("Manager.MDB", 3);
  try {
    Isam isam;
    isam.OpenTable(5, "Manager.MDB", "Messages", CardLayout(), OpenMode::kMustExist);
    ADD_FAILURE() << "a missing table was accepted";
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.where(), "Manager.MDB");
    EXPECT_EQ(e.cause(), "the file holds no table \"Messages\"");
  }

  fs::create_directory("Calendar.MDB");
  EXPECT_EQ(OpenAndReadAll("Calendar.MDB"), "Calendar.MDB | the name belongs to a directory, not a file");
}

TEST_F(EngineFailures, TablesOfAnotherLayoutAreRefused) {
  MakeCards("Names.MDB", 3);
  Isam isam;
  Layout other = CardLayout();
  other[1].type = Type::Text;  // NUM was a number
  other[1].width = 5;
  try {
    isam.OpenTable(1, "Names.MDB", "Names", other);
    ADD_FAILURE() << "a layout of another kind was accepted";
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.where(), "Names.MDB");
    EXPECT_NE(e.cause().find("field NUM"), std::string::npos) << e.cause();
  }
}

TEST_F(EngineFailures, ReadOnlyFilesAndDirectoriesAreRefusedAtOpening) {
  MakeCards("Names.MDB", 20);
  std::string bytes = ReadBytes("Names.MDB");
  bool root = ::geteuid() == 0;
  auto open_names = [] { return OpenAndReadAll("Names.MDB"); };

  ::chmod(dir.path().c_str(), 0777);
  if (root) {
    ASSERT_EQ(::chown("Names.MDB", testing::kNobody, testing::kNobody), 0);
  }
  ::chmod("Names.MDB", 0444);
  EXPECT_EQ(testing::RunUnprivileged(open_names), "Names.MDB | the file is read-only");

  ::chmod("Names.MDB", 0644);
  ::chmod(dir.path().c_str(), 0555);
  EXPECT_EQ(testing::RunUnprivileged(open_names), "Names.MDB | the directory holding the file cannot be written");
  EXPECT_EQ(testing::RunUnprivileged([] { return OpenAndReadAll("Calendar.MDB"); }),
            "Calendar.MDB | the directory holding the file cannot be written");

  ::chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(ReadBytes("Names.MDB"), bytes);
  EXPECT_FALSE(fs::exists("Calendar.MDB"));
}

// A file opened for reading only, as a command that only reads opens it:
// every record reads in every order from a read-only file in a read-only
// directory, the first change fails, and nothing is created, converted or
// written - a missing file, a file of the earlier format and a file open
// for writing on another channel are refused in words.
TEST_F(EngineFailures, AFileOpenedForReadingOnlyIsNeverWritten) {
  MakeCards("Names.MDB", 20);
  const std::string bytes = ReadBytes("Names.MDB");
  ::chmod("Names.MDB", 0444);
  ::chmod(dir.path().c_str(), 0555);
  EXPECT_EQ(testing::RunUnprivileged([] {
              std::string seen;
              Isam isam;
              isam.OpenTable(1, "names.mdb", "names", CardLayout(), OpenMode::kReadOnly);
              if (!isam.FileHasTable(1, "NAMES") || isam.FileHasTable(1, "Other")) seen += "tables? ";
              isam.SetIndex(1, "ByNum");
              int count = 0;
              isam.ReadSnapshot(1, [&] {
                count = 0;
                for (isam.MoveFirst(1); !isam.AtEnd(1); isam.MoveNext(1)) ++count;
              });
              seen += std::to_string(count) + " read | ";
              return seen + OpenAndReadAll("Names.MDB", OpenMode::kReadOnly) + " | " +
                     OpenAndReadAll("Calendar.MDB", OpenMode::kReadOnly);
            }),
            "20 read | Names.MDB | the file is read-only | Calendar.MDB | the file does not exist");
  ::chmod(dir.path().c_str(), 0700);
  ::chmod("Names.MDB", 0644);
  EXPECT_EQ(ReadBytes("Names.MDB"), bytes);
  EXPECT_FALSE(fs::exists("Calendar.MDB"));
  EXPECT_FALSE(fs::exists("Names.MDB-journal"));

  try {
    Isam isam;
    isam.OpenTable(1, "Names.MDB", "Names", CardLayout());
    isam.OpenTable(2, "Names.MDB", "Names", CardLayout(), OpenMode::kReadOnly);
    ADD_FAILURE() << "a file open for writing was opened for reading only";
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.where() + " | " + e.cause(), "Names.MDB | the file is open for writing");
  }

  testing::RunSql("Names.MDB", "PRAGMA user_version=0");
  const std::string earlier = ReadBytes("Names.MDB");
  EXPECT_EQ(OpenAndReadAll("Names.MDB", OpenMode::kReadOnly),
            "Names.MDB | the file is of the earlier format and needs its one-time conversion; start pelm on it once");
  EXPECT_EQ(ReadBytes("Names.MDB"), earlier);
}

// A disk that fills up in the middle of bulk work: the write fails with a
// clear message, and the file keeps everything committed before.
TEST_F(EngineFailures, AFullDiskStopsTheWorkAndKeepsWhatWasCommitted) {
  MakeCards("Names.MDB", 10);
  std::string result = testing::RunInChild([] {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
    rlimit limit{256 * 1024, 256 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Isam isam;
    isam.OpenTable(1, "Names.MDB", "Names", CardLayout());
    try {
      for (int i = 0;; ++i) {
        isam.Insert(1, {"Bulk " + std::to_string(i), 1000 + i, std::string(100, 'b')});
        if (i % 100 == 99) isam.Commit();
        if (i > 100000) return std::string("the limit was never reached");
      }
    } catch (const ProgramError& e) {
      return e.where() + " | " + e.cause();
    }
  });
  // Which words depend on the write that met the limit first.
  EXPECT_TRUE(result == "Names.MDB | the disk is full" ||
              result == "Names.MDB | the file could not be written (the disk may be full)" ||
              result == "Names.MDB | the file has grown larger than the system allows")
      << result;

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open("Names.MDB", &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok");
  sqlite3_finalize(stmt);
  sqlite3_prepare_v2(db, "SELECT count(*), max(NUM) FROM Names", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  int count = sqlite3_column_int(stmt, 0);
  EXPECT_GT(count, 110);                         // some batches went in
  EXPECT_EQ((count - 10) % 100, 0) << count;     // whole batches only
  EXPECT_EQ(sqlite3_column_int(stmt, 1), 1000 + count - 11);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

// A file changed by hand (or damaged so that the integrity check still
// passes) whose sequence column holds a text: walking it is refused as a
// damaged file instead of going round the same record for ever.
TEST_F(EngineFailures, ASequenceNumberThatIsNotANumberIsDamageNotALoop) {
  MakeCards("Names.MDB", 5);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open("Names.MDB", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE Names SET isam_seq = 'x' WHERE isam_id = 3", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string result = OpenAndReadAll("Names.MDB");
  EXPECT_NE(result.find("Names.MDB | "), std::string::npos) << result;
  EXPECT_NE(result.find("damaged"), std::string::npos) << result;
}

}  // namespace
}  // namespace pelm::engine
