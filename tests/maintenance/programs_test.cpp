// The built programs: pelmutl over a working directory of database files
// with the real tools beside it, pelmutl stopped by a signal, pelmutl
// unable to write its batch, and the command lines of the three tools.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/scratch_dir.h"
#include "maintenance/names_file.h"
#include "store/schema.h"
#include "support/run_program.h"

namespace pelm::maintenance {
namespace {

namespace fs = std::filesystem;
using namespace pelm::testing;

const std::string kBin = PELM_BIN_DIR;

void MakeCalendar(const std::string& file) {
  Isam isam;
  isam.OpenTable(1, file, "Time", store::AppointmentLayout());
  isam.CreateIndex(1, "CalDate", {"DATE", "TIME", "EVENT"});
  for (int i = 0; i < 40; ++i) {
    store::AppointmentRecord r;
    r.DATE = 17000 + i;
    r.LEAD = r.DATE;
    r.EVENT = "Meeting " + std::to_string(i);
    store::Insert(isam, 1, r);
  }
}

// A names file damaged in its table's only page (the root) or in one leaf
// of many: pelmutl keeps the damaged file, gives back every card the
// indexes still hold, says so in the file's line and ends with status 3;
// a sound calendar is packed and says "sound".
TEST(Pelmutl, RepairsAndPacksTheDatabaseFilesOfTheWorkingDirectory) {
  struct Case {
    const char* what;
    int cards;
  };
  for (const Case c : {Case{"a leaf of many", 3000}, Case{"the root, the only page", 12}}) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    MakeNames("Names.MDB", c.cards);
    const Contents names_before = ReadNames("Names.MDB");
    auto [page, lost] = MiddlePage("Names.MDB", "Names", "leaf");
    DamagePage("Names.MDB", page);
    const std::string damaged = ReadBytes("Names.MDB");
    MakeCalendar("Calendar.MDB");
    const std::string calendar_before = QueryText("Calendar.MDB", "SELECT isam_id || ' ' || EVENT FROM Time");
    WriteBytes("names.bak", "a backup from the last run");
    WriteBytes("ARCHIVE.BAK", "a backup of an archive since deleted");
    // Were this old batch run instead of the new one, the cards would go.
    WriteBytes("PelmTmp.BAT", "del Names.MDB\r\n");

    Ran ran = RunProgram({kBin + "/pelmutl"});
    EXPECT_EQ(ran.status, 3);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "Names.MDB: damaged; rebuilt with " + Thousands(names_before.records.size()) +
                           " records, " + std::to_string(lost) +
                           " of them given back from the indexes alone (NAME, ZIP, GROUP and EXT) (1 unreadable "
                           "page); the damaged file is kept as Names.MDB.damaged\nCalendar.MDB: sound\n");
    // The old backup went first; the pack's new one is named after the
    // file; the damaged file is kept as it was, and packed by nobody.
    EXPECT_EQ(FilesHere(), (std::set<std::string>{"Names.MDB", "Names.bak", "Names.MDB.damaged", "Calendar.MDB",
                                                  "Calendar.bak"}));
    EXPECT_EQ(ReadBytes("Names.MDB.damaged"), damaged);

    EXPECT_EQ(IntegrityCheck("Names.MDB"), "ok");
    const Contents names_after = ReadNames("Names.MDB");
    ASSERT_EQ(names_after.records.size(), names_before.records.size());
    long partial = 0;
    for (const auto& [id, record] : names_after.records) {
      const Record& was = names_before.records.at(id);
      if (record == was) continue;
      ++partial;
      // NAME, ZIP, GROUP and EXT from the indexes; the rest is lost.
      for (std::size_t field = 0; field < record.size(); ++field) {
        const bool keyed = field == 0 || field == 6 || field == 7 || field == 9;
        const std::string& text = std::get<std::string>(record[field]);
        EXPECT_EQ(text, keyed ? std::get<std::string>(was[field]) : std::string(text.size(), ' ')) << id;
      }
    }
    EXPECT_EQ(partial, lost);
    // The backup is the repaired file as it was before packing.
    EXPECT_EQ(IntegrityCheck("Names.bak"), "ok");
    EXPECT_EQ(ReadNames("Names.bak").records, names_after.records);

    EXPECT_EQ(QueryText("Calendar.MDB", "SELECT isam_id || ' ' || EVENT FROM Time"), calendar_before);
    EXPECT_EQ(IntegrityCheck("Calendar.bak"), "ok");
  }
}

TEST(Pelmutl, ASignalStopsTheBatchAfterTheRunningToolAndTheBatchIsStillDeleted) {
  ScratchDir dir;
  fs::create_directory("bin");
  fs::copy_file(kBin + "/pelmutl", "bin/pelmutl");
  const std::string log = dir.path() + "/bin/calls.log";
  // The driver interrupts pelmutl, as a user's Ctrl+C would.
  std::ofstream("bin/proisamd") << "#!/bin/sh\necho \"proisamd $*\" >> '" << log << "'\nkill -INT $PPID\n";
  std::ofstream("bin/isamrepr") << "#!/bin/sh\necho \"isamrepr $*\" >> '" << log << "'\n";
  ::chmod("bin/proisamd", 0755);
  ::chmod("bin/isamrepr", 0755);
  WriteBytes("Names.MDB", "cards");

  Ran ran = RunProgram({dir.path() + "/bin/pelmutl"});
  EXPECT_EQ(ran.status, 128 + SIGINT);
  EXPECT_EQ(ReadBytes(log), "proisamd /Ib:20\n");
  EXPECT_EQ(FilesHere(), (std::set<std::string>{"bin", "Names.MDB"}));
}

TEST(Pelmutl, ABatchThatCannotBeWrittenEndsWithAMessageAndRunsNothing) {
  ScratchDir dir;
  fs::create_directory("PelmTmp.BAT");
  MakeCalendar("Calendar.MDB");
  const std::string bytes = ReadBytes("Calendar.MDB");
  Ran ran = RunProgram({kBin + "/pelmutl"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "pelmutl: PelmTmp.BAT: cannot be written: it is a directory\n");
  EXPECT_EQ(FilesHere(), (std::set<std::string>{"PelmTmp.BAT", "Calendar.MDB"}));
  EXPECT_EQ(ReadBytes("Calendar.MDB"), bytes);
}

// What a misused program says on standard error.
std::string Misuse(const std::string& program, const std::string& operands, const std::string& what) {
  return program + ": " + what + "\nUsage: " + program + " [OPTION]... " + operands + "\nTry '" + program +
         " --help' for more information.\n";
}

TEST(EngineTools, CommandLines) {
  ScratchDir dir;
  MakeCalendar("Calendar.MDB");
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string out;  // the start of the output
    std::string err;
  };
  const Case cases[] = {
      {{"proisamd", "/Ib:20"}, 0, "", ""},
      {{"proisamd", "/d"}, 0, "", ""},
      {{"proisamd"}, 0, "", ""},
      {{"proisamd", "/x"}, 2, "", Misuse("proisamd", "[/Ib:N | /d]...", "unknown option /x (the options are /I... and /d)")},
      {{"isamrepr"}, 2, "", Misuse("isamrepr", "FILE", "missing operand FILE")},
      {{"isampack", "a.mdb", "b.mdb"}, 2, "", Misuse("isampack", "FILE", "unexpected operand 'b.mdb'")},
      {{"isamrepr", "-x", "calendar.mdb"}, 2, "", Misuse("isamrepr", "FILE", "invalid option -- 'x'")},
      {{"isamrepr", ""}, 2, "", Misuse("isamrepr", "FILE", "the file name is empty")},
      {{"isamrepr", "missing.mdb"}, 1, "", "isamrepr: missing.mdb: the file does not exist\n"},
      {{"isamrepr", "--", "-calendar.mdb"}, 1, "", "isamrepr: -calendar.mdb: the file does not exist\n"},
      {{"isamrepr", "calendar.mdb"}, 0, "Calendar.MDB: sound; left as it is\n", ""},
      {{"isampack", "calendar.mdb"}, 0, "Calendar.MDB: packed from ", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.words;
    SCOPED_TRACE(words.size() > 1 ? words[0] + " " + words[1] : words[0]);
    words[0] = kBin + "/" + words[0];
    Ran ran = RunProgram(words);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.out.substr(0, c.out.size()), c.out);
    if (c.out.empty()) {
      EXPECT_EQ(ran.out, "");
    }
    EXPECT_EQ(ran.err, c.err);
  }
  EXPECT_EQ(FilesHere(), (std::set<std::string>{"Calendar.MDB", "Calendar.bak"}));
}

// The data directory named by --dir or PELM_DIR, relative or absolute: the
// programs work there, and the tools pelmutl runs work there too (a
// relative PELM_DIR must not be taken again from inside the directory).
TEST(Programs, WorkInTheDataDirectoryNamedByDirOrPelmDir) {
  ScratchDir dir;
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> env;
    std::set<std::string> after;  // the files of data/ afterwards
  };
  const std::string path = "PATH=/usr/bin:/bin";
  const Case cases[] = {
      {{"pelmutl", "--dir", "data"}, {path}, {"Calendar.MDB", "Calendar.bak"}},
      {{"pelmutl", "--dir=" + dir.path() + "/data"}, {path}, {"Calendar.MDB", "Calendar.bak"}},
      {{"pelmutl"}, {path, "PELM_DIR=data"}, {"Calendar.MDB", "Calendar.bak"}},
      // --dir wins over PELM_DIR.
      {{"pelmutl", "--dir", "data"}, {path, "PELM_DIR=elsewhere"}, {"Calendar.MDB", "Calendar.bak"}},
      {{"isampack", "--dir", "data", "calendar.mdb"}, {path}, {"Calendar.MDB", "Calendar.bak"}},
      {{"isampack", "calendar.mdb"}, {path, "PELM_DIR=data"}, {"Calendar.MDB", "Calendar.bak"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + (c.words.size() > 1 ? c.words[1] : c.env.back()));
    fs::remove_all("data");
    fs::create_directory("data");
    MakeCalendar("data/Calendar.MDB");
    std::vector<std::string> words = c.words;
    words[0] = kBin + "/" + words[0];
    Ran ran = RunProgram(words, c.env);
    EXPECT_EQ(ran.status, 0) << ran.err;
    std::set<std::string> after;
    for (const auto& e : fs::directory_iterator("data")) after.insert(e.path().filename().string());
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(FilesHere(), std::set<std::string>{"data"});
  }
}

}  // namespace
}  // namespace pelm::maintenance
