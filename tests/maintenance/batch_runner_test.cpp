// The batch runner, with stand-in tools: small scripts that log each call
// (the tool, its arguments, and where its output went) to a file, so that a
// test sees exactly which tools ran, in which order and with what.
#include "maintenance/batch_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scratch_dir.h"
#include "maintenance/maintenance_batch.h"
#include "platform/error.h"

namespace pelm::maintenance {
namespace {

namespace fs = std::filesystem;

// A file that does not exist reads as an empty string. Log() relies on this, because calls.log is
// first made by the first tool that runs.
std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would match at every step and the
// loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Writes to the working directory, so a FakeTools must exist first. Binary mode keeps the line
// ends as given, and the position in the list, counted from 1, is the line number in the runner's
// messages.
void WriteBatch(const std::vector<std::string>& lines) {
  std::ofstream out(kBatchFile, std::ios::binary);
  for (const std::string& line : lines) out << line << "\r\n";
}

// A working directory with the stand-in tools in a directory of their own,
// and the screen and the messages caught in files.
class FakeTools {
 public:
  // The log and the two output files lie in the tools directory, apart from the database files
  // that the tests put in the working directory.
  FakeTools() {
    tools_ = dir_.path() + "/tools";
    fs::create_directory(tools_);
    log_ = tools_ + "/calls.log";
    screen_file_ = tools_ + "/screen.txt";
    messages_file_ = tools_ + "/messages.txt";
    for (const char* tool : {"proisamd", "isamrepr", "isampack"}) MakeTool(tools_, tool);
    setup.tool_dir = tools_;
    // Real descriptors are needed, since a tool runs as a process of its own and writes to what it
    // is handed. O_CLOEXEC keeps these two from being passed on to the tools by themselves.
    setup.screen_fd = ::open(screen_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    setup.message_fd = ::open(messages_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  ~FakeTools() {
    ::close(setup.screen_fd);
    ::close(setup.message_fd);
  }

  // A tool that logs "<name> <arguments> ><its standard output>".
  void MakeTool(const std::string& dir, const std::string& name) const {
    std::string path = dir + "/" + name;
    // The script asks for descriptor 1 of $$, the process of the script itself. Inside $( ) its
    // own standard output would be the pipe of the substitution. Calls are appended, so the log
    // shows the order across all tools. The stream is a temporary and is closed at the end of the
    // statement, before the script can be run.
    std::ofstream(path) << "#!/bin/sh\n"
                        << "out=$(readlink /proc/$$/fd/1)\n"
                        << "{ printf '%s' '" << name << "'; for a in \"$@\"; do printf ' %s' \"$a\"; done;"
                        << " printf ' >%s\\n' \"$out\"; } >> '" << log_ << "'\n";
    ::chmod(path.c_str(), 0755);
  }

  BatchEnd Run() { return RunCommand(kBatchCommand, setup); }
  // The calls, output to the screen file shown as ">screen".
  std::string Log() const { return Replace(ReadBytes(log_), screen_file_, "screen"); }
  std::string Screen() const { return ReadBytes(screen_file_); }
  std::string Messages() const { return ReadBytes(messages_file_); }
  const std::string& tools() const { return tools_; }
  const std::string& path() const { return dir_.path(); }

  BatchSetup setup;

 private:
  testing::ScratchDir dir_;
  std::string tools_, log_, screen_file_, messages_file_;
};

// Runs the batch that WriteMaintenanceBatch writes, not one made up here, so the writer and the
// runner are tested together.
TEST(BatchRunner, TheDatabaseFilesPresentDecideWhichToolsRun) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // in the working directory before the run
    std::string calls;
    std::vector<std::string> gone;
  };
  // The driver calls stand outside the "if exist" tests, so they are logged even when there is no
  // database. Files are found in any letter case, but the tools get the name as the batch spells
  // it: Names.MDB on disk, names.mdb in the log. A backup of another name, such as other.bak,
  // stays.
  const Case cases[] = {
      {"no database file: the driver is loaded and unloaded, only the backups go",
       {"names.bak", "MANAGER.BAK", "Calendar.Bak", "archive.bak", "other.bak", "Names.txt"},
       "proisamd /Ib:20 >/dev/null\n"
       "proisamd /d >/dev/null\n",
       {"names.bak", "MANAGER.BAK", "Calendar.Bak", "archive.bak"}},
      {"only the names: repaired, then packed",
       {"Names.MDB"},
       "proisamd /Ib:20 >/dev/null\n"
       "isamrepr names.mdb >/dev/null\n"
       "isampack names.mdb >/dev/null\n"
       "proisamd /d >/dev/null\n",
       {}},
      {"all four, in any letter case: names, calendar, archive, manager",
       {"Manager.MDB", "archive.mdb", "CALENDAR.MDB", "Names.MDB", "names.bak"},
       "proisamd /Ib:20 >/dev/null\n"
       "isamrepr names.mdb >/dev/null\n"
       "isampack names.mdb >/dev/null\n"
       "isamrepr calendar.mdb >/dev/null\n"
       "isampack calendar.mdb >/dev/null\n"
       "isamrepr archive.mdb >/dev/null\n"
       "isampack archive.mdb >/dev/null\n"
       "isamrepr manager.mdb >/dev/null\n"
       "isampack manager.mdb >/dev/null\n"
       "proisamd /d >/dev/null\n",
       {"names.bak"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTools t;
    // Each file holds its own name, so that a change to it shows when it is read back below.
    for (const std::string& f : c.files) std::ofstream(f) << f;
    WriteMaintenanceBatch();
    EXPECT_EQ(t.Run(), BatchEnd::kFinished);
    EXPECT_EQ(t.Log(), c.calls);
    EXPECT_EQ(t.Messages(), "");
    EXPECT_EQ(t.Screen(), "") << "a line was echoed, or the screen was cleared though it is a file";
    for (const std::string& f : c.files) {
      bool goes = std::find(c.gone.begin(), c.gone.end(), f) != c.gone.end();
      EXPECT_EQ(fs::exists(f), !goes) << f;
      if (!goes) {
        EXPECT_EQ(ReadBytes(f), f) << f << " was changed";
      }
    }
  }
}

TEST(BatchRunner, LinesOfOtherFormsAreReportedAndSkipped) {
  FakeTools t;
  std::ofstream("names.mdb") << "data";
  std::ofstream("victim") << "keep me";
  // Each line is a near miss of a known one: a path or a wildcard in a name, output sent to a
  // file, a pipe, a second command, an unknown tool, or a test with no command behind it. The
  // literal with the control characters is split because the "c" of "cls" would otherwise belong
  // to the hex escape.
  const std::vector<std::string> lines = {
      "@echo off",
      "rm -rf victim",
      "del tools\\victim",
      "del ../victim",
      "del *.mdb",
      "\\pelm\\isamrepr names.mdb > victim",
      "\\pelm\\isamrepr ../names.mdb >nul",
      "proisamd /Ib:20 | sh",
      "if exist==names.mdb \\pelm\\format c: >nul",
      "isamrepr names.mdb; rm victim",
      "\\pelm\\isampack -rf >nul",
      "loadhigh sh -c victim",
      "\x1b]0;x\x07" "cls",
      "if exist==victim",
      "proisamd /Ib:20 >>nul",
      "\\pelm\\isamrepr names.mdb >nul",
      "proisamd /d >nul",
  };
  WriteBatch(lines);
  EXPECT_EQ(t.Run(), BatchEnd::kFinished);

  std::string expected;
  for (std::size_t n = 2; n <= 15; ++n) {
    // Control characters are shown as "?", so that a line of the batch cannot steer the terminal
    // through the message.
    std::string shown = n == 13 ? "?]0;x?cls" : lines[n - 1];
    expected += "PelmTmp.BAT line " + std::to_string(n) + ": not a command of the maintenance batch; skipped: " +
                shown + "\n";
  }
  EXPECT_EQ(t.Messages(), expected);
  EXPECT_EQ(t.Log(), "isamrepr names.mdb >/dev/null\nproisamd /d >/dev/null\n");
  // A runner that opened the target of "> victim" would have emptied this file, even if the tool
  // had then failed.
  EXPECT_EQ(ReadBytes("victim"), "keep me");
  EXPECT_EQ(ReadBytes("names.mdb"), "data");
}

// Command words, tool names and NUL are known in any letter case, and "lh" stands for "loadhigh".
// The tool's argument keeps its spelling, so the log shows NAMES.MDB.
TEST(BatchRunner, TheKnownCommandsInTheirOtherSpellings) {
  FakeTools t;
  std::ofstream("names.mdb") << "data";
  fs::create_directory("names.bak");
  WriteBatch({
      "@echo off",
      "CLS",
      // Blanks as separators; the output, not discarded, reaches the screen.
      "IF EXIST names.mdb \\PELM\\ISAMREPR NAMES.MDB",
      // Nested tests: the calendar is missing, so nothing runs.
      "if exist==names.mdb if exist==Calendar.mdb \\pelm\\isampack names.mdb>NUL",
      "lh proisamd /Ib:20>nul",
      "echo on",
      "del nothing.here",
      "@del names.bak",
      "",
      "   ",
  });
  EXPECT_EQ(t.Run(), BatchEnd::kFinished);
  EXPECT_EQ(t.Log(), "isamrepr NAMES.MDB >screen\nproisamd /Ib:20 >/dev/null\n");
  // After "echo on" a line is shown before it is carried out, unless it begins with "@". Blank
  // lines are neither shown nor reported.
  EXPECT_EQ(t.Screen(), "del nothing.here\n");
  EXPECT_EQ(t.Messages(), "File not found - nothing.here\nnames.bak is a directory; it is not deleted\n");
  EXPECT_TRUE(fs::is_directory("names.bak"));
}

// One tool is gone and another has lost its execute permission; both give the same message, with
// the word as the batch writes it. proisamd is reported twice because the batch calls it twice, to
// load and to unload the driver.
TEST(BatchRunner, AMissingToolGivesOneLineAndTheBatchGoesOn) {
  FakeTools t;
  fs::remove(t.tools() + "/isampack");
  ::chmod((t.tools() + "/proisamd").c_str(), 0644);  // not a program
  std::ofstream("Names.MDB") << "data";
  WriteMaintenanceBatch();
  EXPECT_EQ(t.Run(), BatchEnd::kFinished);
  EXPECT_EQ(t.Messages(),
            "Bad command or file name: proisamd\n"
            "Bad command or file name: \\pelm\\isampack\n"
            "Bad command or file name: proisamd\n");
  EXPECT_EQ(t.Log(), "isamrepr names.mdb >/dev/null\n");
}

// FindTool is asked directly, without running anything. Programs of the same name lie in the tool
// directory, in bin and in the working directory, so the path returned tells which place won.
TEST(BatchRunner, ToolsAreFoundBesidePelmutlAndOnTheSearchPathButNeverInTheWorkingDirectory) {
  FakeTools t;
  const std::string path_dir = t.path() + "/bin";
  fs::create_directory(path_dir);
  t.MakeTool(path_dir, "proisamd");
  t.MakeTool(path_dir, "isamrepr");
  t.MakeTool(t.path(), "proisamd");  // in the working directory
  // Written without execute permission, so the search has to pass over it and go on to the tool
  // directory.
  std::ofstream(path_dir + "/isampack") << "not a program";
  const std::string beside = t.tools() + "/";
  const std::string on_path = path_dir + "/";

  struct Case {
    const char* word;
    std::string search_path;
    std::string tool_dir;
    std::string found;
  };
  const Case cases[] = {
      {"\\pelm\\isamrepr", path_dir, t.tools(), beside + "isamrepr"},
      {"\\PELM\\IsamRepr", path_dir, t.tools(), beside + "isamrepr"},
      {"isamrepr", path_dir, t.tools(), on_path + "isamrepr"},
      {"proisamd", ".:" + path_dir, t.tools(), on_path + "proisamd"},
      {"proisamd", "", t.tools(), beside + "proisamd"},
      {"proisamd", ".::bin", "", ""},
      {"isampack", path_dir, t.tools(), beside + "isampack"},  // the one on the path is no program
      {"\\pelm\\isampack", path_dir, "", ""},
      {"\\pelm\\sh", "/bin:/usr/bin", t.tools(), ""},
      {"sh", "/bin:/usr/bin", t.tools(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " with PATH=" + c.search_path);
    BatchSetup setup;
    setup.search_path = c.search_path;
    setup.tool_dir = c.tool_dir;
    EXPECT_EQ(FindTool(c.word, setup), c.found);
  }
}

// No batch file is written here. A name without an extension gets .BAT, another extension is
// refused, and so is a name with a directory in it.
TEST(BatchRunner, OnlyABatchFileIsCarriedOut) {
  FakeTools t;
  struct Case {
    const char* command;
    const char* where;
    const char* cause;
  };
  const Case cases[] = {
      {"PelmTmp", "PelmTmp.BAT", "cannot be read: the file does not exist"},
      {"PelmTmp.EXE", "PelmTmp.EXE", "is not a batch file; only batch files are carried out"},
      {"../PelmTmp", "../PelmTmp", "Bad command or file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    try {
      RunCommand(c.command, t.setup);
      // Reached only when RunCommand returned instead of throwing.
      ADD_FAILURE() << "carried out";
    } catch (const platform::ProgramError& e) {
      EXPECT_EQ(e.where(), c.where);
      EXPECT_EQ(e.cause(), c.cause);
    }
  }
  EXPECT_EQ(t.Log(), "");
}

// The request is set before the run, so not even the first line is carried out. names.bak is there
// because the batch would delete it before its first tool call; that it survives shows that the
// runner's own commands stop too, not just the tools.
TEST(BatchRunner, AStopRequestEndsTheBatchBeforeTheNextLine) {
  FakeTools t;
  volatile std::sig_atomic_t stop = 1;
  t.setup.stop = &stop;
  std::ofstream("names.bak") << "old";
  WriteMaintenanceBatch();
  EXPECT_EQ(t.Run(), BatchEnd::kStopped);
  EXPECT_EQ(t.Log(), "");
  EXPECT_TRUE(fs::exists("names.bak"));
}

}  // namespace
}  // namespace pelm::maintenance
