// The built programs: pelmutl over a working directory of database files
// with the real tools beside it (damaged, foreign and help files, and a
// disk too full for the work), what pelm refuses at the start and pelmutl
// then brings back, pelmutl stopped by a signal, pelmutl unable to write
// its batch, and the command lines of the three tools.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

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
const std::string kInstalledManager = kBin + "/../share/pelm/Manager.MDB";

void MakeCalendar(const std::string& file, int entries = 40) {
  Isam isam;
  isam.OpenTable(1, file, "Time", store::AppointmentLayout());
  isam.CreateIndex(1, "CalDate", {"DATE", "TIME", "EVENT"});
  for (int i = 0; i < entries; ++i) {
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

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A damaged help file comes back whole: the help texts are the program's
// own, so unless every one came back whole they are all taken from the
// installed copy; the group descriptions the user may have changed are
// kept as far as they came back, and those lost are filled from the
// installed copy (and count as not whole).
TEST(Pelmutl, ADamagedHelpFileComesBackWithEveryHelpTextAndTheGroupsItKept) {
  const std::string help_texts = "SELECT group_concat(KEY || '|' || HGT || '|' || TXT, '/') FROM "
                                 "(SELECT * FROM Messages ORDER BY KEY)";
  const std::string groups = "SELECT group_concat(NUM || ' ' || TAG || ' ' || DESC, '/') FROM "
                             "(SELECT * FROM \"Group\" ORDER BY NUM)";
  const std::string installed_help = QueryText(kInstalledManager, help_texts);
  const std::string installed_groups = QueryText(kInstalledManager, groups);
  ASSERT_NE(installed_help.find("APPT1"), std::string::npos);
  struct Case {
    const char* what;
    long cut;           // bytes kept, or 0
    long zeroed;        // the page zeroed, or 0
    const char* said;   // after "Manager.MDB: damaged; rebuilt with 74 records"
    int status;
    bool change_kept;   // the changed description of group A survives
  };
  const Case cases[] = {
      {"cut to half its size", 7 * 4096 / 2, 0,
       " (4 unreadable pages); the help texts were taken from the installed copy; 52 group records that were lost "
       "were filled from the installed copy",
       3, false},
      {"a page of help texts zeroed", 0, 4, " (1 unreadable page); the help texts were taken from the installed copy", 0,
       true},
      {"the page of groups zeroed", 0, 6,
       " (1 unreadable page); 52 group records that were lost were filled from the installed copy", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    fs::copy_file(kInstalledManager, "Manager.MDB");
    RunSql("Manager.MDB", "UPDATE \"Group\" SET DESC = 'Changed by the user' WHERE NUM = 1");
    const std::string changed_groups = QueryText("Manager.MDB", groups);
    std::string bytes = ReadBytes("Manager.MDB");
    ASSERT_EQ(bytes.size(), 7u * 4096) << "the layout of the shipped file changed; the pages to damage with it";
    if (c.cut > 0) bytes.resize(static_cast<std::size_t>(c.cut));
    WriteBytes("Manager.MDB", bytes);
    if (c.zeroed > 0) DamagePage("Manager.MDB", c.zeroed, '\0');
    const std::string damaged = ReadBytes("Manager.MDB");

    Ran ran = RunProgram({kBin + "/pelmutl"});
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.err, std::string("Manager.MDB: damaged; rebuilt with 74 records") + c.said +
                           "; the damaged file is kept as Manager.MDB.damaged\n");
    EXPECT_EQ(ReadBytes("Manager.MDB.damaged"), damaged);
    EXPECT_EQ(QueryText("Manager.MDB", help_texts), installed_help);
    EXPECT_EQ(QueryText("Manager.MDB", groups), c.change_kept ? changed_groups : installed_groups);
    // The program opens it, with its help and its 52 groups.
    Isam isam;
    store::GroupTable table;
    std::string failure;
    ASSERT_TRUE(store::OpenDatabase(isam, table, &failure)) << failure;
    isam.SeekEqual(store::kMessagesChannel, {std::string("APPT1")});
    EXPECT_FALSE(isam.AtEnd(store::kMessagesChannel));
    EXPECT_EQ(table[1].DESC.substr(0, 18), c.change_kept ? "Changed by the use" : table[1].DESC.substr(0, 18));
    EXPECT_EQ(isam.RecordCount(store::kGroupChannel), 52);
  }
}

// What pelm refuses at the start - a file cut short, a table whose first
// page is zeroed, a file holding another PELM file's table instead of its
// own, another program's database - it refuses in an export as in every
// mode, leaving the file as it was; pelmutl then keeps the file as it was
// beside the others (.damaged, or .foreign for a file that is not
// damaged) and brings back what is PELM's, after which pelm goes on.
TEST(Pelmutl, WhatPelmRefusesAtTheStartPelmutlKeepsAndBringsBack) {
  struct Case {
    const char* what;
    const char* file;
    void (*make)();
    const char* refusal;  // after "pelm: FILE: "
    const char* kept;     // the name the file as it was is kept under
  };
  const char* damaged = "the file is damaged; run pelmutl";
  const char* foreign = "the file holds objects that are not PELM's; run pelmutl";
  const Case cases[] = {
      {"a calendar cut short", "Calendar.MDB",
       [] {
         const std::string bytes = ReadBytes("Calendar.MDB");
         WriteBytes("Calendar.MDB", bytes.substr(0, bytes.size() / 4096 / 2 * 4096));
       },
       damaged, "Calendar.MDB.damaged"},
      {"the names table's first page zeroed", "Names.MDB",
       [] {
         DamagePage("Names.MDB", std::stol(QueryText("Names.MDB", "SELECT rootpage FROM sqlite_schema WHERE name = 'Names'")),
                    '\0');
       },
       damaged, "Names.MDB.damaged"},
      {"a copy of Names.MDB as Calendar.MDB", "Calendar.MDB", [] { fs::copy_file("Names.MDB", "Calendar.MDB", fs::copy_options::overwrite_existing); },
       foreign, "Calendar.MDB.foreign"},
      {"another program's database as Calendar.MDB", "Calendar.MDB",
       [] {
         fs::remove("Calendar.MDB");
         RunSql("Calendar.MDB", "CREATE TABLE foo(a, b); INSERT INTO foo VALUES(1, 'kept')");
       },
       foreign, "Calendar.MDB.foreign"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    fs::copy_file(kInstalledManager, "Manager.MDB");
    MakeCalendar("Calendar.MDB", 400);
    MakeNames("Names.MDB", 800);
    c.make();
    const std::string bytes = ReadBytes(c.file);
    // Each export opens only the file it reads: the calendar's for ical,
    // the cards' for vcard.
    const char* format = std::string(c.file) == "Calendar.MDB" ? "ical" : "vcard";
    Ran ran = RunProgram({kBin + "/pelm", "--export", format});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, std::string("pelm: ") + c.file + ": " + c.refusal + "\n");
    EXPECT_EQ(ReadBytes(c.file), bytes);

    Ran repaired = RunProgram({kBin + "/pelmutl"});
    EXPECT_TRUE(repaired.status == 0 || repaired.status == 3) << repaired.err;
    const std::string line = repaired.err.substr(repaired.err.find(std::string(c.file) + ": "));
    EXPECT_TRUE(EndsWith(line.substr(0, line.find('\n')), std::string("; the ") +
                                                              (c.refusal == damaged ? "damaged" : "foreign") +
                                                              " file is kept as " + c.kept))
        << repaired.err;
    EXPECT_EQ(ReadBytes(c.kept), bytes);
    Ran exported = RunProgram({kBin + "/pelm", "--export", "ical"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out.substr(0, 15), "BEGIN:VCALENDAR");
  }
}

// The line of another program's database names what was left out.
TEST(Pelmutl, AForeignFileIsKeptAndItsLineSaysWhatWasLeftOut) {
  ScratchDir dir;
  RunSql("Calendar.MDB", "CREATE TABLE foo(a, b); INSERT INTO foo VALUES(1, 'kept')");
  const std::string bytes = ReadBytes("Calendar.MDB");
  Ran ran = RunProgram({kBin + "/pelmutl"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.err,
            "Calendar.MDB: holds objects that are not PELM's; rebuilt with 0 records; left out as not PELM's: table "
            "foo; the foreign file is kept as Calendar.MDB.foreign\n");
  EXPECT_EQ(ReadBytes("Calendar.MDB.foreign"), bytes);
  EXPECT_EQ(QueryText("Calendar.MDB.foreign", "SELECT b FROM foo"), "kept");
  EXPECT_EQ(QueryText("Calendar.MDB", "SELECT count(*) FROM sqlite_schema"), "0");
}

// A disk with less room than the work needs, at every level from none to
// enough: as a limit on the size of a file (what a quota or "ulimit -f"
// gives, failing with EFBIG) and, where a small file system can be
// mounted, as a full disk (ENOSPC). Each run ends sound (0, or 3 for the
// damaged cards) or fails with status 1 in the full-disk words - never
// another cause - and leaves neither the batch nor a tool's new file; the
// names file is the damaged one as it was, or a sound one.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeNames("Names.MDB", 3000);
    DamagePage("Names.MDB", MiddlePage("Names.MDB", "Names", "leaf").first);
    damaged_ = ReadBytes("Names.MDB");
  }
  // Runs pelmutl in `data` (with `limit` 512-byte blocks as the largest
  // file, when given) and checks what it says and leaves.
  void RunAndCheck(const std::string& data, long limit) {
    std::vector<std::string> words{kBin + "/pelmutl", "--dir", data};
    if (limit >= 0) {
      words = {"/bin/sh", "-c", "ulimit -f " + std::to_string(limit) + " && exec \"$0\" \"$@\"", kBin + "/pelmutl",
               "--dir", data};
    }
    Ran ran = RunProgram(words);
    SCOPED_TRACE(ran.err);
    ASSERT_TRUE(ran.status == 0 || ran.status == 1 || ran.status == 3);
    if (ran.status == 1) {
      EXPECT_NE(ran.err.find("the disk is full"), std::string::npos);
      // After a repair that failed, the pack finds the file still damaged.
      const bool repair_failed = ran.err.find("isamrepr failed: the disk is full") != std::string::npos;
      for (std::size_t at = ran.err.find("failed: "); at != std::string::npos; at = ran.err.find("failed: ", at + 1)) {
        const std::string why = ran.err.substr(at + 8, ran.err.find_first_of(";\n", at) - at - 8);
        EXPECT_TRUE(why == "the disk is full" || EndsWith(why, "(the disk is full)") ||
                    (repair_failed && why == "the file is damaged and is not packed (repair it first)"))
            << why;
      }
      for (const char* other : {"database engine", "could not be read", "no transaction", "cannot be opened"}) {
        EXPECT_EQ(ran.err.find(other), std::string::npos) << other;
      }
    } else {
      EXPECT_EQ(ran.status, 3);
      EXPECT_EQ(ran.err.rfind("Names.MDB: damaged; rebuilt with 2,400 records", 0), 0u);
    }
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(data)) files.insert(e.path().filename().string());
    for (const std::string& file : files) {
      EXPECT_EQ(file.find("-repair-"), std::string::npos) << file;
      EXPECT_EQ(file.find("-pack-"), std::string::npos) << file;
    }
    EXPECT_EQ(files.count("PelmTmp.BAT"), 0u);
    const std::string names = data + "/Names.MDB";
    if (ReadBytes(names) != damaged_) {
      EXPECT_EQ(IntegrityCheck(names), "ok");
    }
  }
  ScratchDir dir_;
  std::string damaged_;
};

TEST_F(FullDisk, AFileThatMayGrowNoFurther) {
  const long file_blocks = static_cast<long>(damaged_.size() / 512);
  // (Standard error goes to a file here, under the same limit: from 1024
  // bytes on there is room for what pelmutl says.)
  for (long limit : {2L, 3L, 64L, file_blocks / 2, file_blocks - 8, file_blocks + 64, file_blocks * 4}) {
    SCOPED_TRACE("at most " + std::to_string(limit * 512) + " bytes a file");
    fs::remove_all("data");
    fs::create_directory("data");
    WriteBytes("data/Names.MDB", damaged_);
    RunAndCheck("data", limit);
  }
  // Without room for its batch, pelmutl says so and leaves no part of it.
  fs::remove_all("data");
  fs::create_directory("data");
  WriteBytes("data/Names.MDB", damaged_);
  Ran ran = RunProgram({"/bin/sh", "-c", "ulimit -f 1 && exec \"$0\" --dir data", kBin + "/pelmutl"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "pelmutl: PelmTmp.BAT: cannot be written: the disk is full\n");
  EXPECT_EQ(FilesHere(), (std::set<std::string>{"Names.MDB", "data"}));
  EXPECT_FALSE(fs::exists("data/PelmTmp.BAT"));
}

TEST_F(FullDisk, AFileSystemWithoutRoom) {
  fs::create_directory("disk");
  const std::string disk = dir_.path() + "/disk";
  const long size = static_cast<long>(damaged_.size()) * 4;
  if (::mount("pelm-test", disk.c_str(), "tmpfs", 0, ("size=" + std::to_string(size)).c_str()) != 0) {
    GTEST_SKIP() << "no small file system can be mounted here (not root)";
  }
  const long room = static_cast<long>(damaged_.size());
  for (long free : {0L, 4096L, 65536L, room / 2, room - 8192, room + 65536, room * 2 + 65536}) {
    SCOPED_TRACE(std::to_string(free) + " bytes free");
    for (const auto& e : fs::directory_iterator(disk)) fs::remove_all(e.path());
    WriteBytes(disk + "/Names.MDB", damaged_);
    // The rest of the disk taken by a file of another program's.
    const fs::space_info space = fs::space(disk);
    const long fill = static_cast<long>(space.available) - free;
    if (fill > 0) WriteBytes(disk + "/filler", std::string(static_cast<std::size_t>(fill), 'x'));
    RunAndCheck(disk, -1);
  }
  ::umount2(disk.c_str(), MNT_DETACH);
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
