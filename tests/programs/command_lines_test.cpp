// The command lines of the five programs, run as a user runs them but
// without a terminal: --help and --version answer on standard output with
// status 0 and touch no file, whatever else is on the line; a misuse is
// answered on standard error with a usage line and status 2; a data
// directory that cannot be entered ends with status 1. pelm's own start
// modes follow its options.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scratch_dir.h"
#include "support/run_program.h"

namespace pelm::testing {
namespace {

namespace fs = std::filesystem;

const std::string kBin = PELM_BIN_DIR;
const std::vector<std::string> kPrograms = {"pelm", "pelmutl", "isamrepr", "isampack", "proisamd"};
const std::string kPath = "PATH=/usr/bin:/bin";

std::set<std::string> FilesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::set<std::string> FilesHere() { return FilesIn("."); }

std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(CommandLines, HelpAndVersionAnswerOnStandardOutputAndTouchNothing) {
  ScratchDir dir;
  // A file the programs would work on, were they to start.
  { std::ofstream("Names.MDB") << "cards"; }
  for (const std::string& program : kPrograms) {
    const std::string usage = "Usage: " + program + " [OPTION]...";
    struct Case {
      std::vector<std::string> args;
      std::string first_line;  // of standard output
    };
    const Case cases[] = {
        {{"--help"}, usage},
        {{"-h"}, usage},
        // Help wins over the rest of the line, a data directory that does
        // not exist among it.
        {{"--dir", "/nonexistent", "-h"}, usage},
        {{"-hV"}, usage},
        {{"--version"}, program + " 1.5"},
        {{"-V"}, program + " 1.5"},
    };
    for (const Case& c : cases) {
      std::vector<std::string> words{kBin + "/" + program};
      words.insert(words.end(), c.args.begin(), c.args.end());
      SCOPED_TRACE(program + " " + c.args.front());
      Ran ran = RunProgram(words, {kPath, "PELM_DIR=/nonexistent"});
      EXPECT_EQ(ran.status, 0);
      EXPECT_EQ(FirstLine(ran.out).substr(0, c.first_line.size()), c.first_line);
      EXPECT_EQ(ran.err, "");
    }
  }
  EXPECT_EQ(FilesHere(), std::set<std::string>{"Names.MDB"});
  EXPECT_EQ(ReadText("Names.MDB"), "cards");
}

TEST(CommandLines, MisuseIsAnsweredWithAUsageLineAndStatusTwo) {
  ScratchDir dir;
  for (const std::string& program : kPrograms) {
    struct Case {
      std::vector<std::string> args;
      std::string what;  // the first line of standard error, after "PROGRAM: "
    };
    const Case cases[] = {
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"-z"}, "invalid option -- 'z'"},
        {{"-hz"}, "invalid option -- 'z'"},
        {{"--dir"}, "option '--dir' needs a value (DIR)"},
        {{"--help=yes"}, "option '--help' takes no value"},
    };
    for (const Case& c : cases) {
      std::vector<std::string> words{kBin + "/" + program};
      words.insert(words.end(), c.args.begin(), c.args.end());
      SCOPED_TRACE(program + " " + c.args.front());
      Ran ran = RunProgram(words);
      EXPECT_EQ(ran.status, 2);
      EXPECT_EQ(ran.out, "");
      const std::string usage = "Usage: " + program + " [OPTION]...";
      EXPECT_EQ(ran.err.substr(0, ran.err.find('\n') + 1 + usage.size()), program + ": " + c.what + "\n" + usage);
      EXPECT_NE(ran.err.find("Try '" + program + " --help' for more information.\n"), std::string::npos);
    }
  }
  // pelmutl takes no operand.
  Ran ran = RunProgram({kBin + "/pelmutl", "names.mdb"});
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(FirstLine(ran.err), "pelmutl: unexpected operand 'names.mdb'");
  EXPECT_TRUE(FilesHere().empty());
}

TEST(CommandLines, ADataDirectoryThatCannotBeEnteredEndsWithStatusOne) {
  ScratchDir dir;
  { std::ofstream("plain") << "a file, no directory"; }
  struct Case {
    std::vector<std::string> args;
    std::string env;
    std::string err;  // after "PROGRAM: "
  };
  const Case cases[] = {
      {{"--dir", "missing"}, "", "missing: no such directory"},
      {{"--dir=plain"}, "", "plain: not a directory"},
      {{"--dir="}, "", "the name of the data directory is empty"},
      {{}, "PELM_DIR=missing", "missing (PELM_DIR): no such directory"},
  };
  for (const std::string& program : {std::string("pelm"), std::string("pelmutl"), std::string("proisamd")}) {
    for (const Case& c : cases) {
      std::vector<std::string> words{kBin + "/" + program};
      words.insert(words.end(), c.args.begin(), c.args.end());
      std::vector<std::string> env{kPath};
      if (!c.env.empty()) env.push_back(c.env);
      SCOPED_TRACE(program + " " + c.err);
      Ran ran = RunProgram(words, env);
      EXPECT_EQ(ran.status, 1);
      EXPECT_EQ(ran.out, "");
      EXPECT_EQ(ran.err, program + ": " + c.err + "\n");
    }
  }
  EXPECT_EQ(FilesHere(), std::set<std::string>{"plain"});
}

// Without a terminal pelm goes as far as taking the terminal over: what
// stands after the options (after "--" too, and "--help" there) is its
// start mode, and an empty PELM_DIR is no data directory.
TEST(CommandLines, PelmTakesItsStartModeAfterTheOptions) {
  ScratchDir dir;
  fs::create_directory("data");
  const std::string no_terminal = "pelm: standard input is not a terminal\n";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"A"}, {"--", "-smith"}, {"--dir", "data", "--", "--help"}, {"smith", "--help"}, {"-"}}) {
    std::vector<std::string> words{kBin + "/pelm"};
    words.insert(words.end(), args.begin(), args.end());
    SCOPED_TRACE(args.empty() ? "(none)" : args.back());
    Ran ran = RunProgram(words, {kPath, "PELM_DIR="});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, no_terminal);
  }
  EXPECT_EQ(FilesHere(), std::set<std::string>{"data"});
  EXPECT_TRUE(FilesIn("data").empty());
}

// pelm's help names what exists: every start mode, the environment
// variables it reads and the files it keeps.
TEST(CommandLines, PelmHelpListsTheStartModesEnvironmentAndFiles) {
  Ran ran = RunProgram({kBin + "/pelm", "--help"});
  ASSERT_EQ(ran.status, 0);
  for (const char* text : {"(none)", "  A ", "  N ", "  V ", "NAME", "*NAME", "--dir DIR", "PELM_DIR",
                           "PELM_PRINTER", "ESCDELAY", "NO_COLOR", "Calendar.MDB", "Names.MDB", "Archive.MDB",
                           "Manager.MDB", "LPT1.PRN", "\"--\""}) {
    EXPECT_NE(ran.out.find(text), std::string::npos) << text;
  }
  // Every line fits an 80-column terminal.
  for (std::size_t at = 0, end; (end = ran.out.find('\n', at)) != std::string::npos; at = end + 1) {
    EXPECT_LE(end - at, 79u) << ran.out.substr(at, end - at);
  }
}

// The modes that need no terminal (--agenda, --search, --remind, --import,
// --export) and the options that go with them: at most one mode, no start
// mode beside it, each option only with its modes, each value in its
// range. Every misuse is status 2 with its usage line, and nothing is
// touched.
TEST(CommandLines, PelmModesRefuseWhatCannotGoTogether) {
  ScratchDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string what;  // the first line of standard error, after "pelm: "
  };
  const Case cases[] = {
      {{"--output", "x.ics"}, "--output is only for --export"},
      {{"--import", "a.ics", "--output", "x"}, "--output is only for --export"},
      {{"--import", "a.ics", "--export", "ical"}, "--import and --export cannot be given together"},
      {{"--export", "csv"}, "--export takes ical or vcard, not 'csv'"},
      {{"--export", "vcard", "N"}, "no start mode or name goes with --export"},
      {{"--import="}, "--import needs a file"},
      {{"--agenda", "--search", "x"}, "--agenda and --search cannot be given together"},
      {{"--remind", "5", "--agenda"}, "--remind and --agenda cannot be given together"},
      {{"--search", "x", "--export", "ical"}, "--search and --export cannot be given together"},
      {{"--agenda", "--import", "a.ics"}, "--agenda and --import cannot be given together"},
      {{"--agenda", "V"}, "no start mode or name goes with --agenda"},
      {{"--search", "x", "smith"}, "no start mode or name goes with --search"},
      {{"--remind", "15", "--", "A"}, "no start mode or name goes with --remind"},
      {{"--days", "3"}, "--days is only for --agenda"},
      {{"--search", "x", "--days", "3"}, "--days is only for --agenda"},
      {{"--agenda", "--cards"}, "--cards is only for --search"},
      {{"--remind", "5", "--entries"}, "--entries is only for --search"},
      {{"--agenda", "--mutt"}, "--mutt is only for --search"},
      {{"--tsv"}, "--tsv is only for --agenda, --search or --remind"},
      {{"--export", "ical", "--tsv"}, "--tsv is only for --agenda, --search or --remind"},
      {{"--agenda", "--output", "x"}, "--output is only for --export"},
      {{"--agenda", "--days", "0"}, "--days takes a number of days from 1 to 366, not '0'"},
      {{"--agenda", "--days", "367"}, "--days takes a number of days from 1 to 366, not '367'"},
      {{"--agenda", "--days=-1"}, "--days takes a number of days from 1 to 366, not '-1'"},
      {{"--agenda", "--days", "7d"}, "--days takes a number of days from 1 to 366, not '7d'"},
      {{"--agenda", "--days"}, "option '--days' needs a value (N)"},
      {{"--remind", "0"}, "--remind takes a number of minutes from 1 to 1440, not '0'"},
      {{"--remind", "1441"}, "--remind takes a number of minutes from 1 to 1440, not '1441'"},
      {{"--remind", "+15"}, "--remind takes a number of minutes from 1 to 1440, not '+15'"},
      {{"--remind", "99999999999"}, "--remind takes a number of minutes from 1 to 1440, not '99999999999'"},
      {{"--remind"}, "option '--remind' needs a value (MINUTES)"},
      {{"--search="}, "--search needs a text to search for"},
      {{"--search", "x", "--mutt", "--tsv"}, "--mutt and --tsv cannot be given together"},
      {{"--search", "x", "--mutt", "--entries"}, "--mutt lists the addresses of cards, not entries"},
      {{"--agenda=yes"}, "option '--agenda' takes no value"},
      {{"--sync"},
       "--sync needs a folder: --calendar-folder, --contacts-folder or --tasks-folder (or PELM_CALENDAR_FOLDER, "
       "PELM_CONTACTS_FOLDER, PELM_TASKS_FOLDER, or the settings file's calendar-folder, contacts-folder, "
       "tasks-folder)"},
      {{"--sync", "--export", "ical"}, "--sync and --export cannot be given together"},
      {{"--sync", "--calendar-folder", "c", "A"}, "no start mode or name goes with --sync"},
      {{"--calendar-folder", "c"}, "--calendar-folder is only for --sync"},
      {{"--import", "a.ics", "--force-delete"}, "--force-delete is only for --sync"},
      {{"--agenda", "--prefer-file"}, "--prefer-file is only for --import or --sync"},
      {{"--sync", "--contacts-folder", "c", "--prefer-file", "--prefer-pelm"},
       "--prefer-file and --prefer-pelm cannot be given together"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words{kBin + "/pelm"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.what);
    Ran ran = RunProgram(words);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(FirstLine(ran.err), "pelm: " + c.what);
  }
  EXPECT_TRUE(FilesHere().empty());
}

// pelm --import and --export without a terminal: a file named relative to
// where pelm was started, a data directory chosen by --dir that reads the
// installed Manager.MDB without a copy, a second import that stores
// nothing twice, and a directory another program holds refused.
TEST(CommandLines, PelmImportsAndExportsInTheDataDirectory) {
  ScratchDir dir;
  fs::create_directory("data");
  {
    std::ofstream("cards.vcf") << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-1\r\nFN:Ada Lovelace\r\n"
                                  "N:Lovelace;Ada;;;\r\nTEL;TYPE=WORK:+1 312 555 1234\r\nEND:VCARD\r\n";
  }
  Ran ran = RunProgram({kBin + "/pelm", "--dir", "data", "--import", "cards.vcf"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "");
  EXPECT_NE(ran.err.find("1 read: 1 stored"), std::string::npos) << ran.err;
  EXPECT_TRUE(fs::exists("data/Names.MDB"));
  EXPECT_FALSE(fs::exists("data/Manager.MDB")) << "the installed one is read where it is";

  ran = RunProgram({kBin + "/pelm", "--import", "../cards.vcf"}, {kPath, "PELM_DIR=data"});
  EXPECT_EQ(ran.status, 1) << "the file is named from where pelm started, not from the data directory";
  ran = RunProgram({kBin + "/pelm", "--import", "cards.vcf"}, {kPath, "PELM_DIR=data"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.err.find("1 skipped"), std::string::npos) << ran.err;

  ran = RunProgram({kBin + "/pelm", "--dir", "data", "--export", "vcard", "--output", "out.vcf"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  const std::string cards = ReadText("out.vcf");
  EXPECT_NE(cards.find("FN:Ada Lovelace\r\n"), std::string::npos) << cards;
  EXPECT_NE(cards.find("TEL;TYPE=WORK:+1 312 555 1234\r\n"), std::string::npos) << "the card as it came\n" << cards;
  ran = RunProgram({kBin + "/pelm", "--dir", "data", "--export", "ical"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out.substr(0, 17), "BEGIN:VCALENDAR\r\n");

  // Another program works on the directory: an import is refused, with
  // nothing written; an export, which only reads, takes no lock and runs.
  const int held = ::open("data", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const std::set<std::string> before = FilesIn("data");
  ran = RunProgram({kBin + "/pelm", "--dir", "data", "--import", "cards.vcf"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_NE(ran.err.find("the files are in use by another program"), std::string::npos) << ran.err;
  ran = RunProgram({kBin + "/pelm", "--dir", "data", "--export", "vcard"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.out.find("FN:Ada Lovelace\r\n"), std::string::npos) << ran.out;
  ::close(held);
  EXPECT_EQ(FilesIn("data"), before);
}

}  // namespace
}  // namespace pelm::testing
