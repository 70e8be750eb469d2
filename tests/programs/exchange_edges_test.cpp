// pelm --import and --export at the edges of the file system, run as a
// user runs them: --output into every kind of file, an input that never
// ends, commands that must make no file, and an export from a data
// directory that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/scratch_dir.h"
#include "support/run_program.h"

namespace pelm::testing {
namespace {

namespace fs = std::filesystem;

const std::string kPelm = std::string(PELM_BIN_DIR) + "/pelm";

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::set<std::string> FilesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// What is at `path`, without following a link: "file 0600", "link ->
// target", "fifo", "char 1,3", "dir", "socket" or "nothing".
std::string WhatIsAt(const fs::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "nothing";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
  if (S_ISREG(st.st_mode)) return std::string("file ") + mode;
  if (S_ISLNK(st.st_mode)) return "link -> " + fs::read_symlink(path).string();
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISCHR(st.st_mode)) return "char " + std::to_string(major(st.st_rdev)) + "," + std::to_string(minor(st.st_rdev));
  if (S_ISDIR(st.st_mode)) return "dir";
  if (S_ISSOCK(st.st_mode)) return "socket";
  return "other";
}

// A data directory "data" holding one card, imported as a user would.
void MakeData() {
  fs::create_directory("data");
  WriteText("card.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-1\r\nFN:Ada Lovelace\r\nN:Lovelace;Ada;;;\r\n"
                        "TEL;TYPE=WORK:+1 312 555 1234\r\nEND:VCARD\r\n");
  ASSERT_EQ(RunProgram({kPelm, "--dir", "data", "--import", "card.vcf"}).status, 0);
  fs::remove("card.vcf");
}

// Each kind of FILE that --output may name: what pelm wrote, where it went,
// and what is at FILE afterwards. Each case works in a folder of its own.
TEST(ExportOutput, EveryKindOfFileIsWrittenAsACarefulToolWritesIt) {
  ScratchDir dir;
  ::umask(022);
  MakeData();
  const Ran reference = RunProgram({kPelm, "--dir", "data", "--export", "vcard"});
  ASSERT_EQ(reference.status, 0);
  const std::string cards = reference.out;
  ASSERT_NE(cards.find("FN:Ada Lovelace"), std::string::npos);

  struct Case {
    const char* what;
    // Makes what FILE names in the case's folder (the working directory
    // then); returns FILE.
    std::function<std::string()> make;
    int status;
    std::string at_file;  // WhatIsAt(FILE) afterwards
    // The file that must hold the export afterwards, and what it holds
    // besides, in front ("" for none: nothing to read back).
    std::string holder;
    std::string holder_is = "";  // WhatIsAt(holder) afterwards, where it is not FILE
    std::string before = "";
    const char* message = "";  // in standard error of a refusal
    std::string shell = "";    // a redirection of the shell, for its descriptor
  };
  const Case cases[] = {
      {"a missing file", [] { return "out.vcf"; }, 0, "file 0644", "out.vcf"},
      {"a file of mode 0600",
       [] {
         WriteText("out.vcf", "the old cards");
         ::chmod("out.vcf", 0600);
         return "out.vcf";
       },
       0, "file 0600", "out.vcf"},
      {"a link to a file",
       [] {
         WriteText("target.vcf", "the old cards");
         ::chmod("target.vcf", 0640);
         fs::create_symlink("target.vcf", "out.vcf");
         return "out.vcf";
       },
       0, "link -> target.vcf", "target.vcf", "file 0640"},
      {"a dangling link",
       [] {
         fs::create_symlink("new.vcf", "out.vcf");
         return "out.vcf";
       },
       0, "link -> new.vcf", "new.vcf", "file 0644"},
      {"a link planted at the old part name",
       [] {
         WriteText("victim", "not to be touched");
         fs::create_symlink("victim", "out.vcf.part");
         return "out.vcf";
       },
       0, "file 0644", "out.vcf"},
      {"/dev/stdout appended to by the shell",
       [] {
         WriteText("all.vcf", "earlier cards\r\n");
         return "/dev/stdout";
       },
       0, "", "all.vcf", "file 0644", "earlier cards\r\n", "", ">> all.vcf"},
      {"a character device",
       [] {
         if (::mknod("null", S_IFCHR | 0666, makedev(1, 3)) != 0) fs::create_symlink("/dev/null", "null");
         return "null";
       },
       0, "", ""},
      {"a named pipe with a reader", [] { return ::mkfifo("pipe", 0644) == 0 ? "pipe" : "no pipe"; }, 0, "fifo",
       "read from the pipe"},
      {"a device that fails", [] { return "/dev/full"; }, 1, "", "", "", "",
       "/dev/full: cannot be written: the disk is full"},
      {"a data file", [] { return "../data/Names.MDB"; }, 1, "file 0644", "", "", "",
       "../data/Names.MDB: the name belongs to the data file Names.MDB, which an export does not overwrite"},
      {"a directory",
       [] {
         fs::create_directory("out.vcf");
         return "out.vcf";
       },
       1, "dir", "", "", "", "out.vcf: the name belongs to a directory"},
      {"a socket",
       [] {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "out.vcf");
         ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
         ::close(s);
         return "out.vcf";
       },
       1, "socket", "", "", "", "out.vcf: the name belongs to a socket"},
  };
  const fs::path top = fs::current_path();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = top / ("case" + std::to_string(++n));
    fs::create_directory(folder);
    fs::current_path(folder);
    const std::string file = c.make();
    const std::set<std::string> made = FilesIn(".");
    std::string piped;
    std::thread reader;
    if (c.holder == "read from the pipe") reader = std::thread([&] { piped = ReadText("pipe"); });
    Ran ran;
    if (c.shell.empty()) {
      ran = RunProgram({kPelm, "--dir", "../data", "--export", "vcard", "--output", file});
    } else {
      ran = RunProgram({"/bin/sh", "-c",
                        "exec '" + kPelm + "' --dir ../data --export vcard --output " + file + " " + c.shell});
    }
    if (reader.joinable()) {
      // Should pelm never have opened the pipe, a writer of the test's own
      // ends the reader's wait.
      const int unblock = ::open("pipe", O_WRONLY | O_NONBLOCK);
      if (unblock >= 0) ::close(unblock);
      reader.join();
    }
    EXPECT_EQ(ran.status, c.status) << ran.err;
    EXPECT_NE(ran.err.find(c.message), std::string::npos) << ran.err;
    if (!c.at_file.empty()) {
      EXPECT_EQ(WhatIsAt(file), c.at_file);
    }
    if (c.holder == "read from the pipe") {
      EXPECT_EQ(piped, cards);
    } else if (!c.holder.empty()) {
      EXPECT_EQ(ReadText(c.holder), c.before + cards);
    }
    if (!c.holder_is.empty()) {
      EXPECT_EQ(WhatIsAt(c.holder), c.holder_is);
    }
    if (file == "null") {
      EXPECT_TRUE(WhatIsAt("null") == "char 1,3" || WhatIsAt("null") == "link -> /dev/null");
    }
    if (std::string(c.what).find("planted") != std::string::npos) {
      EXPECT_EQ(ReadText("victim"), "not to be touched");
      EXPECT_EQ(WhatIsAt("out.vcf.part"), "link -> victim");
    }
    // Nothing else is left in the folder: no part file, no copy.
    std::set<std::string> now = FilesIn("."), expected = made;
    if (!c.holder.empty() && c.holder != "read from the pipe") expected.insert(c.holder);
    if (c.status == 0 && c.shell.empty() && file.find('/') == std::string::npos) expected.insert(file);
    EXPECT_EQ(now, expected);
    fs::current_path(top);
  }
  EXPECT_EQ(WhatIsAt("/dev/null"), "char 1,3");
  EXPECT_EQ(RunProgram({kPelm, "--dir", "data", "--export", "vcard"}).out, cards) << "the data file is whole";
}

// An input without an end - /dev/zero, a named pipe whose writer never
// stops - and one that memory cannot hold: a message and status 1, never
// an abort, and nothing stored.
TEST(ImportInput, AnInputWithoutAnEndIsRefusedAndNothingIsStored) {
  ScratchDir dir;
  MakeData();
  const std::string names = ReadText("data/Names.MDB");
  ASSERT_EQ(::mkfifo("endless", 0600), 0);
  const std::string limit = "more than 256 MiB, the most pelm takes from a pipe or a device";
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::string message;
    bool writer = false;
  };
  std::vector<Case> cases = {
      {"/dev/zero", {kPelm, "--dir", "data", "--import", "/dev/zero"}, "/dev/zero: the input is no ordinary file"},
      {"a pipe fed without end",
       {kPelm, "--dir", "data", "--import", "endless"},
       (fs::current_path() / "endless: the input is no ordinary file").string(),
       true},
  };
#ifndef __SANITIZE_ADDRESS__
  // The sanitizer keeps the address space it needs for itself, which a
  // limit on it forbids.
  cases.push_back({"too little memory",
                   {"/bin/sh", "-c", "ulimit -v 200000 && exec '" + kPelm + "' --dir data --import /dev/zero"},
                   "pelm: not enough memory to import /dev/zero; nothing was imported"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pid_t writer = -1;
    if (c.writer) {
      writer = ::fork();
      if (writer == 0) {
        ::signal(SIGPIPE, SIG_IGN);
        const int fd = ::open("endless", O_WRONLY);
        std::string lines;
        while (lines.size() < 65536) lines += "BEGIN:VCARD\r\nFN:Again\r\n";
        while (fd >= 0 && ::write(fd, lines.data(), lines.size()) > 0) {
        }
        ::_exit(0);
      }
    }
    const Ran ran = RunProgram(c.words);
    if (writer > 0) {
      // Should pelm never have opened the pipe, a reader of the test's own
      // ends the writer's wait.
      const int unblock = ::open("endless", O_RDONLY | O_NONBLOCK);
      if (unblock >= 0) ::close(unblock);
      ::waitpid(writer, nullptr, 0);
    }
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find(c.message), std::string::npos) << ran.err;
    if (c.words.front() == kPelm) {
      EXPECT_NE(ran.err.find(limit), std::string::npos) << ran.err;
    }
    EXPECT_EQ(ReadText("data/Names.MDB"), names);
    EXPECT_EQ(FilesIn("data"), (std::set<std::string>{"Calendar.MDB", "Names.MDB"}));
  }
}

// A command that is refused, or that only reads, makes no file: not the
// data files, not a copy of Manager.MDB.
TEST(ExchangeFiles, ARefusedImportAndAStrayExportMakeNoFile) {
  ScratchDir dir;
  fs::create_directory("input");
  WriteText("input/broken.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:Cut off\r\n");
  WriteText("input/notes.txt", "shopping: milk, bread\r\n");
  fs::create_directory("empty");
  fs::current_path("empty");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // a part of standard error
  };
  const Case cases[] = {
      {{"--import", "/nonexistent.ics"}, 1, "pelm: /nonexistent.ics: the file does not exist; nothing was imported"},
      {{"--import", "../input"}, 1, "input: the name belongs to a directory; nothing was imported"},
      {{"--import", "../input/notes.txt"}, 1, "neither an iCalendar nor a vCard file"},
      {{"--import", "../input/broken.ics"}, 1, "the file ends inside"},
      {{"--export", "ical"}, 0, "pelm: 0 entries exported"},
      {{"--export", "vcard"}, 0, "pelm: 0 cards exported"},
      {{"--export", "vcard", "--output", "../input/cards.vcf"}, 0, "pelm: 0 cards exported"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words{kPelm};
    words.insert(words.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args.back());
    const Ran ran = RunProgram(words);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_NE(ran.err.find(c.err), std::string::npos) << ran.err;
    EXPECT_TRUE(FilesIn(".").empty());
  }
  EXPECT_TRUE(fs::exists("../input/cards.vcf"));
  EXPECT_EQ(ReadText("../input/cards.vcf"), "");

  // A data file left empty by a kill during a first start holds nothing
  // to export, and stays as it is.
  WriteText("Calendar.MDB", "");
  const Ran empty = RunProgram({kPelm, "--export", "ical"});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out.substr(0, 15), "BEGIN:VCALENDAR");
  EXPECT_EQ(ReadText("Calendar.MDB"), "");
  EXPECT_EQ(FilesIn("."), std::set<std::string>{"Calendar.MDB"});
}

// An export reads the data for reading only: from a data directory that
// cannot be written - by a user without the rights, or by anyone - it
// gives the same cards and UIDs as from a writable one, a read-only
// Manager.MDB of the directory's own is no hindrance, and a file that
// would need its one-time conversion says so.
TEST(ExchangeFiles, AnExportWorksOnADataDirectoryThatCannotBeWritten) {
  ScratchDir dir;
  MakeData();
  fs::copy_file(std::string(PELM_BIN_DIR) + "/../share/pelm/Manager.MDB", "data/Manager.MDB");
  const Ran writable = RunProgram({kPelm, "--dir", "data", "--export", "vcard"});
  ASSERT_EQ(writable.status, 0);
  std::vector<std::string> as_reader;  // what runs pelm without the rights to write "data"
  if (::geteuid() == 0) {
    as_reader = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    if (RunProgram({as_reader[0], as_reader[1], as_reader[2], as_reader[3], "/bin/true"}).status != 0) {
      GTEST_SKIP() << "the super-user writes anyway, and setpriv cannot take the rights away";
    }
  }
  ::chmod(dir.path().c_str(), 0755);
  for (const char* file : {"data/Names.MDB", "data/Calendar.MDB", "data/Manager.MDB"}) ::chmod(file, 0444);
  ::chmod("data", 0555);
  const std::set<std::string> files = FilesIn("data");
  const std::string names = ReadText("data/Names.MDB");

  std::vector<std::string> words = as_reader;
  words.insert(words.end(), {kPelm, "--dir", "data", "--export", "vcard"});
  const Ran ran = RunProgram(words);
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, writable.out);
  EXPECT_EQ(FilesIn("data"), files);
  EXPECT_EQ(ReadText("data/Names.MDB"), names);
  // The commands that print read so as well.
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"--agenda"}, {"--agenda", "--days", "7"}, {"--search", "lovelace"}, {"--remind", "60"}}) {
    std::vector<std::string> printing = as_reader;
    printing.insert(printing.end(), {kPelm, "--dir", "data"});
    printing.insert(printing.end(), command.begin(), command.end());
    const Ran printed = RunProgram(printing);
    EXPECT_EQ(printed.status, 0) << command.front() << ": " << printed.err;
    EXPECT_EQ(FilesIn("data"), files);
    EXPECT_EQ(ReadText("data/Names.MDB"), names);
  }
  EXPECT_EQ(RunProgram({kPelm, "--dir", "data", "--search", "lovelace"}).out.substr(0, 13), "Ada Lovelace ");

  ::chmod("data", 0755);
  ::chmod("data/Names.MDB", 0644);
  ASSERT_EQ(RunProgram({"/usr/bin/sqlite3", "data/Names.MDB", "PRAGMA user_version=0"}).status, 0);
  ::chmod("data", 0555);
  const Ran earlier = RunProgram(words);
  EXPECT_EQ(earlier.status, 1);
  EXPECT_EQ(earlier.err, "pelm: Names.MDB: the file is of the earlier format and needs its one-time conversion; "
                         "start pelm on it once\n");
  ::chmod("data", 0755);
}

// A change of Names.MDB cut off by a kill after it had written pages to
// the file leaves its journal beside it. An export, which may not play it
// back, says so and leaves the file and the journal as they were.
TEST(ExchangeFiles, AnExportReportsAChangeCutOffAndPlaysNothingBack) {
  ScratchDir dir;
  MakeData();
  // Cards enough that a cache of one page must write some to the file
  // before the commit, and then the kill, from the sqlite3 shell itself.
  ASSERT_EQ(RunProgram({"/usr/bin/sqlite3", "data/Names.MDB",
                        "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                        "INSERT INTO Names(isam_id, isam_seq, NAME, COMMENT1) "
                        "SELECT i, i, 'Card ' || i, hex(randomblob(40)) FROM n"})
                .status,
            0);
  WriteText("cut.sql", "PRAGMA cache_size=1;\nBEGIN;\nUPDATE Names SET COMMENT2 = 'cut off';\n.system kill -9 $PPID\n");
  RunProgram({"/bin/sh", "-c", "/usr/bin/sqlite3 data/Names.MDB < cut.sql"});
  ASSERT_TRUE(fs::exists("data/Names.MDB-journal"));
  const std::string names = ReadText("data/Names.MDB"), journal = ReadText("data/Names.MDB-journal");

  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"--export", "vcard"}, {"--search", "card"}, {"--search", "x", "--mutt"}}) {
    std::vector<std::string> words{kPelm, "--dir", "data"};
    words.insert(words.end(), command.begin(), command.end());
    const Ran ran = RunProgram(words);
    EXPECT_EQ(ran.status, 1) << command.front();
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "pelm: Names.MDB: an unfinished change is pending; start pelm or run pelmutl once\n");
    EXPECT_EQ(ReadText("data/Names.MDB"), names);
    EXPECT_EQ(ReadText("data/Names.MDB-journal"), journal);
  }
  // A command that reads only the calendar is not held up by it.
  const Ran entries = RunProgram({kPelm, "--dir", "data", "--search", "card", "--entries"});
  EXPECT_EQ(entries.status, 0) << entries.err;
  EXPECT_EQ(ReadText("data/Names.MDB-journal"), journal);
}

// An export, and a search, make their text in one short read of the file
// and hold nothing while their output waits: with a consumer that has not
// read yet, another program writes the file at once (sqlite3 waits for no
// lock, so a lock still held would make it fail).
TEST(ExchangeFiles, AReaderWhoseOutputWaitsHoldsNoLockOfTheFile) {
  ScratchDir dir;
  fs::create_directory("data");
  std::string cards;
  for (int i = 0; i < 1500; ++i) {
    cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + std::to_string(i) + "\r\nNOTE:" + std::string(50, 'x') +
             "\r\nADR:;;1 Main Street;Springfield;IL;62701;\r\nEND:VCARD\r\n";
  }
  WriteText("cards.vcf", cards);
  ASSERT_EQ(RunProgram({kPelm, "--dir", "data", "--import", "cards.vcf"}).status, 0);

  struct Case {
    std::vector<const char*> command;
    const char* each;  // what the output holds once for each card
  };
  for (const Case& c : {Case{{"--export", "vcard"}, "BEGIN:VCARD"}, Case{{"--search", "person"}, "Person "}}) {
    SCOPED_TRACE(c.command.front());
    std::vector<const char*> argv{kPelm.c_str(), "--dir", "data"};
    argv.insert(argv.end(), c.command.begin(), c.command.end());
    argv.push_back(nullptr);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDERR_FILENO);
      ::execv(kPelm.c_str(), const_cast<char* const*>(argv.data()));
      ::_exit(127);
    }
    ::close(out[1]);
    // The first bytes come once the read is over; the rest (far more than a
    // pipe holds) waits for this test to read it.
    pollfd ready{out[0], POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 60000), 1);
    const Ran wrote =
        RunProgram({"/usr/bin/sqlite3", "data/Names.MDB", "UPDATE Names SET CITY = 'Bath' WHERE isam_id = 1"});
    EXPECT_EQ(wrote.status, 0) << wrote.err;

    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::size_t found = 0;
    for (std::size_t at = text.find(c.each); at != std::string::npos; at = text.find(c.each, at + 1)) ++found;
    EXPECT_EQ(found, 1500u);
    EXPECT_GT(text.size(), 65536u) << "more than a pipe holds";
  }
}

}  // namespace
}  // namespace pelm::testing
