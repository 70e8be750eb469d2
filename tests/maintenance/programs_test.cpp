// The built programs: pelmutl over a working directory of database files
// with the real tools beside it, pelmutl stopped by a signal, pelmutl
// unable to write its batch, and the command lines of the three tools.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

namespace pelm::maintenance {
namespace {

namespace fs = std::filesystem;
using namespace pelm::testing;

const std::string kBin = PELM_BIN_DIR;

struct Ran {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out, err;
};

// Runs a program in the working directory with a plain search path; its
// output is caught in files outside that directory.
Ran RunProgram(const std::vector<std::string>& words) {
  const char* tmp = std::getenv("TMPDIR");
  std::string out_file = std::string(tmp && *tmp ? tmp : "/tmp") + "/pelm-out-XXXXXX";
  std::string err_file = out_file;
  ::close(::mkstemp(out_file.data()));
  ::close(::mkstemp(err_file.data()));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(), O_WRONLY | O_TRUNC, 0);
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  char path[] = "PATH=/usr/bin:/bin";
  char* env[] = {path, nullptr};
  Ran ran;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  ran.out = ReadBytes(out_file);
  ran.err = ReadBytes(err_file);
  fs::remove(out_file);
  fs::remove(err_file);
  return ran;
}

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

TEST(Pelmutl, RepairsAndPacksTheDatabaseFilesOfTheWorkingDirectory) {
  ScratchDir dir;
  MakeNames("Names.MDB", 3000);
  const Contents names_before = ReadNames("Names.MDB");
  auto [page, lost] = MiddlePage("Names.MDB", "Names", "leaf");
  DamagePage("Names.MDB", page);
  MakeCalendar("Calendar.MDB");
  const std::string calendar_before = QueryText("Calendar.MDB", "SELECT isam_id || ' ' || EVENT FROM Time");
  WriteBytes("names.bak", "a backup from the last run");
  WriteBytes("ARCHIVE.BAK", "a backup of an archive since deleted");
  // Were this old batch run instead of the new one, the cards would go.
  WriteBytes("PelmTmp.BAT", "del Names.MDB\r\n");

  Ran ran = RunProgram({kBin + "/pelmutl"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, "");
  // The old backup went first; the pack's new one is named after the file.
  EXPECT_EQ(FilesHere(), (std::set<std::string>{"Names.MDB", "Names.bak", "Calendar.MDB", "Calendar.bak"}));

  EXPECT_EQ(IntegrityCheck("Names.MDB"), "ok");
  const Contents names_after = ReadNames("Names.MDB");
  EXPECT_EQ(names_after.records.size(), names_before.records.size() - static_cast<std::size_t>(lost));
  for (const auto& [id, record] : names_after.records) EXPECT_EQ(record, names_before.records.at(id)) << id;
  // The backup is the repaired file as it was before packing.
  EXPECT_EQ(IntegrityCheck("Names.bak"), "ok");
  EXPECT_EQ(ReadNames("Names.bak").records, names_after.records);

  EXPECT_EQ(QueryText("Calendar.MDB", "SELECT isam_id || ' ' || EVENT FROM Time"), calendar_before);
  EXPECT_EQ(IntegrityCheck("Calendar.bak"), "ok");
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
      {{"proisamd", "/x"}, 2, "", "proisamd: unknown option /x (the options are /I... and /d)\n"},
      {{"isamrepr"}, 2, "", "usage: isamrepr FILE\n"},
      {{"isampack", "a.mdb", "b.mdb"}, 2, "", "usage: isampack FILE\n"},
      {{"isamrepr", "--help"}, 2, "", "usage: isamrepr FILE\n"},
      {{"isamrepr", "missing.mdb"}, 1, "", "isamrepr: missing.mdb: the file does not exist\n"},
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

}  // namespace
}  // namespace pelm::maintenance
