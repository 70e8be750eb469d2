// Files of the earlier text format - code page 437 texts padded with
// blanks, no format mark - as the engine wrote them before it kept texts as
// UTF-8 (earlier_format/: made by make_files.cpp from records.h): opened as
// at start-up they are converted once, show their accents as before and
// keep the order and equal-key rules; and every file the engine writes is
// read by Python's sqlite3 as the texts were typed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "earlier_format/records.h"
#include "engine/scratch_dir.h"
#include "platform/cp437.h"
#include "platform/error.h"
#include "store/schema.h"
#include "support/python.h"

namespace pelm::store {
namespace {

namespace fs = std::filesystem;
using engine::Isam;
using engine::RecordId;

std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

void PlaceEarlierFiles() {
  for (const char* f : {"Calendar.MDB", "Names.MDB"}) fs::copy_file(fs::path(PELM_EARLIER_FORMAT_DIR) / f, f);
  fs::copy_file(PELM_MANAGER_MDB, "Manager.MDB");
}

int UserVersion(const std::string& file) {
  sqlite3* db = nullptr;
  int version = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      version = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return version;
}

// Every text column of every table, read by Python's sqlite3 (which fails
// on a text that is not UTF-8): one line a row, "table|text|text...".
std::string TextsByPython(const std::string& file) {
  static const char* const kScript = R"(
import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
out = []
for (table,) in con.execute("SELECT name FROM sqlite_schema WHERE type='table' ORDER BY name"):
    cols = [r[1] for r in con.execute('PRAGMA table_info("%s")' % table) if 'TEXT' in r[2].upper()]
    for row in con.execute('SELECT %s FROM "%s" ORDER BY rowid' % (','.join('"%s"' % c for c in cols), table)):
        out.append('|'.join([table] + list(row)))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
)";
  testing::PythonRun run = testing::RunPython(kScript, {file});
  EXPECT_EQ(run.status, 0) << run.output;
  return run.output;
}

// The lines TextsByPython gives for the records of records.h.
std::string ExpectedTexts(const std::string& file) {
  std::string out;
  auto line = [&](const char* table, const engine::Record& r) {
    out += table;
    for (const engine::Value& v : r) {
      if (const std::string* t = std::get_if<std::string>(&v)) out += "|" + Trimmed(platform::Cp437ToUtf8(*t));
    }
    out += "\n";
  };
  if (file == "Names.MDB") {
    for (const auto& c : earlier_format::Cards()) line("Names", ToRecord(earlier_format::CardRecord(c)));
  } else {
    for (const auto& e : earlier_format::Entries()) line("Time", ToRecord(earlier_format::EntryRecord(e)));
  }
  return out;
}

std::vector<std::string> NamesInOrder(Isam& isam, const char* index) {
  std::vector<std::string> names;
  isam.SetIndex(kNamesChannel, index);
  NameRecord r;
  for (isam.MoveFirst(kNamesChannel); !isam.AtEnd(kNamesChannel); isam.MoveNext(kNamesChannel)) {
    Retrieve(isam, kNamesChannel, r);
    names.push_back(Trimmed(r.NAME) + (index == std::string("AssocName") ? "" : "/" + Trimmed(r.EXT)));
  }
  return names;
}

struct Told {
  std::string file;
  std::int64_t done, total;
};

TEST(EarlierFormat, IsConvertedOnceAndKeepsItsTextsOrderAndEqualKeys) {
  testing::ScratchDir dir;
  PlaceEarlierFiles();
  ASSERT_EQ(UserVersion("Names.MDB"), 0);
  std::vector<Told> told;
  {
    Isam isam;
    isam.SetConversionProgress([&](const std::string& file, std::int64_t done, std::int64_t total) {
      told.push_back({fs::path(file).filename().string(), done, total});
    });
    GroupTable groups{};
    ASSERT_TRUE(OpenDatabase(isam, groups));

    // Every record as it was written, accents and all.
    isam.SetIndex(kNamesChannel, "");
    RecordId id = 0;
    NameRecord card;
    for (const earlier_format::Card& c : earlier_format::Cards()) {
      isam.MoveToRecord(kNamesChannel, ++id);
      Retrieve(isam, kNamesChannel, card);
      EXPECT_EQ(ToRecord(card), ToRecord(earlier_format::CardRecord(c))) << c.name;
    }
    AppointmentRecord entry;
    id = 0;
    isam.SetIndex(kTimeChannel, "");
    for (const earlier_format::Entry& e : earlier_format::Entries()) {
      isam.MoveToRecord(kTimeChannel, ++id);
      Retrieve(isam, kTimeChannel, entry);
      EXPECT_EQ(ToRecord(entry), ToRecord(earlier_format::EntryRecord(e))) << e.event;
    }

    // Case-blind order with equal keys in record-id order, as before. The
    // codes above 127 come after ASCII, now in the order of their Unicode
    // characters: e-acute (130) follows N-tilde (165) where it came first.
    EXPECT_EQ(NamesInOrder(isam, "AssocName"),
              (std::vector<std::string>{"A\x01" "control", "Equal Key", "Equal Key", "Equal Key",
                                        "Jos\x82 M\x81ller", "Smith, John", "SMITH, JOHN", "smith, john",
                                        "Zebra Stripes", "Zo\x89 Adams", "\x8Erger \x84rger", "\x90mile Zola",
                                        "\xA5" "and\xA3 Ortiz", "\x82mile Roux"}));
    EXPECT_EQ(NamesInOrder(isam, "Alpha"),
              (std::vector<std::string>{"A\x01" "control/", "Equal Key/", "Equal Key/", "Equal Key/",
                                        "smith, john/", "Zo\x89 Adams/Adams", "Jos\x82 M\x81ller/M\x81ller",
                                        "\xA5" "and\xA3 Ortiz/Ortiz", "\x82mile Roux/Roux", "Smith, John/Smith",
                                        "SMITH, JOHN/Smith", "Zebra Stripes/Stripes", "\x90mile Zola/Zola",
                                        "\x8Erger \x84rger/\x8Erger"}));
    isam.SetIndex(kNamesChannel, "AssocName");
    isam.SeekEqual(kNamesChannel, {std::string("SMITH, JOHN")});
    EXPECT_EQ(isam.CurrentRecordId(kNamesChannel), 2);
    isam.SetIndex(kTimeChannel, "CalDate");
    isam.SeekEqual(kTimeChannel, {17000, 9 * 3600, std::string("caf\x82 with ana")});
    EXPECT_EQ(isam.CurrentRecordId(kTimeChannel), 1);
    isam.MoveNext(kTimeChannel);
    EXPECT_EQ(isam.CurrentRecordId(kTimeChannel), 2) << "the same key in capitals, next by record id";
  }
  // Told from the start to the end of each file, as the rows go by: a step
  // for each row's texts and for each row of each index made again.
  for (const auto& [file, total] :
       {std::pair<std::string, std::int64_t>{"Calendar.MDB", 4 * 3}, {"Names.MDB", 14 * 5}}) {
    std::vector<std::int64_t> dones;
    for (const Told& t : told) {
      if (t.file != file) continue;
      EXPECT_EQ(t.total, total) << file;
      if (!dones.empty()) {
        EXPECT_GE(t.done, dones.back()) << file;
      }
      dones.push_back(t.done);
    }
    ASSERT_GE(dones.size(), 2u) << file;
    EXPECT_EQ(dones.front(), 0) << file;
    EXPECT_EQ(dones.back(), total) << file;
  }

  // Marked, and read by Python as typed.
  for (const char* f : {"Calendar.MDB", "Names.MDB"}) {
    EXPECT_EQ(UserVersion(f), 1) << f;
    EXPECT_EQ(TextsByPython(f), ExpectedTexts(f)) << f;
  }
  EXPECT_NE(TextsByPython("Names.MDB").find("Names|Jos\u00E9 M\u00FCller|Acme, \"Widgets\" Inc.|12 Elm St||"
                                            "K\u00F6ln||506670000|A|5551234|M\u00FCller|"),
            std::string::npos);
  EXPECT_NE(TextsByPython("Calendar.MDB").find("Time|||Caf\u00E9 with Ana|\u250C\u2500\u2510 a box|\n"),
            std::string::npos);

  // Once only: the next opening converts nothing and changes nothing.
  const std::string names = ReadBytes("Names.MDB"), calendar = ReadBytes("Calendar.MDB");
  told.clear();
  {
    Isam isam;
    isam.SetConversionProgress([&](const std::string& file, std::int64_t done, std::int64_t total) {
      told.push_back({file, done, total});
    });
    GroupTable groups{};
    ASSERT_TRUE(OpenDatabase(isam, groups));
  }
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(ReadBytes("Names.MDB"), names);
  EXPECT_EQ(ReadBytes("Calendar.MDB"), calendar);
}

TEST(EarlierFormat, AConversionCutShortLeavesTheFileAsItWas) {
  testing::ScratchDir dir;
  PlaceEarlierFiles();
  const std::string names = ReadBytes("Names.MDB");
  {
    Isam isam;
    isam.SetConversionProgress([](const std::string& file, std::int64_t done, std::int64_t) {
      if (fs::path(file).filename() == "Names.MDB" && done > 3) throw platform::ProgramError(file, "stopped");
    });
    GroupTable groups{};
    EXPECT_THROW(OpenDatabase(isam, groups), platform::ProgramError);
  }
  EXPECT_EQ(ReadBytes("Names.MDB"), names) << "nothing of the half-done conversion stays";
  EXPECT_EQ(UserVersion("Names.MDB"), 0);

  {
    Isam isam;
    GroupTable groups{};
    ASSERT_TRUE(OpenDatabase(isam, groups));
    EXPECT_EQ(isam.RecordCount(kNamesChannel), 14);
  }
  EXPECT_EQ(TextsByPython("Names.MDB"), ExpectedTexts("Names.MDB"));
}

TEST(TextFormat, NewFilesAreMarkedAndReadAsTypedByPython) {
  testing::ScratchDir dir;
  fs::copy_file(PELM_MANAGER_MDB, "Manager.MDB");
  {
    Isam isam;
    GroupTable groups{};
    ASSERT_TRUE(OpenDatabase(isam, groups));
    for (const auto& c : earlier_format::Cards()) Insert(isam, kNamesChannel, earlier_format::CardRecord(c));
    for (const auto& e : earlier_format::Entries()) Insert(isam, kTimeChannel, earlier_format::EntryRecord(e));
  }
  for (const char* f : {"Calendar.MDB", "Names.MDB", "Manager.MDB"}) EXPECT_EQ(UserVersion(f), 1) << f;
  for (const char* f : {"Calendar.MDB", "Names.MDB"}) EXPECT_EQ(TextsByPython(f), ExpectedTexts(f)) << f;
  EXPECT_EQ(TextsByPython("Manager.MDB").find("  |"), std::string::npos) << "no padding in the help texts";
}

// A file of a later format is refused; one of other programs' tables is
// neither converted nor marked.
TEST(TextFormat, FilesOfOtherFormatsAreLeftAlone) {
  testing::ScratchDir dir;
  {
    Isam isam;
    isam.OpenTable(kNamesChannel, "Later.MDB", "Names", NameLayout());
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open("Later.MDB", &db), SQLITE_OK);
  sqlite3_exec(db, "PRAGMA user_version=2", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  ASSERT_EQ(sqlite3_open("Other.db", &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE Names(NAME TEXT); INSERT INTO Names VALUES('\x82t\x82  ')", nullptr, nullptr,
               nullptr);
  sqlite3_close(db);
  const std::string other = ReadBytes("Other.db");

  Isam isam;
  try {
    isam.OpenTable(kNamesChannel, "Later.MDB", "Names", NameLayout());
    ADD_FAILURE() << "a file of format 2 was opened";
  } catch (const platform::ProgramError& e) {
    EXPECT_NE(e.cause().find("format 2"), std::string::npos) << e.cause();
  }
  EXPECT_THROW(isam.OpenTable(kNamesChannel, "Other.db", "Names", NameLayout(), engine::OpenMode::kMustExist),
               platform::ProgramError);
  EXPECT_EQ(ReadBytes("Other.db"), other);
  EXPECT_EQ(UserVersion("Other.db"), 0);
}

}  // namespace
}  // namespace pelm::store
