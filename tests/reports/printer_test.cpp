// The printer device: where a job goes (LPT1.PRN appended to, another file,
// a command's standard input), and that every failure - at the opening, a
// write or the closing - is a ProgramError of "LPT1:" after which the next
// job works.
#include "platform/printer.h"

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "reports/printer_files.h"
#include "support/world.h"

namespace pelm::platform {
namespace {

using pelm::testing::FileBytes;
using pelm::testing::PrinterSetting;

void PrintTwoLines(const std::string& first, const std::string& second) {
  PrintJob job;
  job.WriteLine(first);
  job.FormFeed();
  job.WriteLine(second);
  job.Close();
}

TEST(Printer, JobsAreAppendedToLpt1PrnByDefault) {
  pelm::testing::TempDir dir;
  PrinterSetting setting;  // none
  PrintTwoLines("first job", "\xcd\xcd rule");
  PrintTwoLines("second job", "");
  EXPECT_EQ(FileBytes("LPT1.PRN"), "first job\r\n\f\u2550\u2550 rule\r\nsecond job\r\n\f\r\n");

  // An empty setting means the default too, and the name is found without
  // regard to its case.
  std::filesystem::rename("LPT1.PRN", "lpt1.prn");
  PrinterSetting empty("");
  PrintTwoLines("third", "job");
  EXPECT_FALSE(std::filesystem::exists("LPT1.PRN"));
  EXPECT_EQ(FileBytes("lpt1.prn"),
            "first job\r\n\f\u2550\u2550 rule\r\nsecond job\r\n\f\r\nthird\r\n\fjob\r\n");
}

TEST(Printer, TheSettingNamesAnotherFile) {
  pelm::testing::TempDir dir;
  std::filesystem::create_directory("spool");
  PrinterSetting setting("spool/report.txt");
  PrintTwoLines("to the spool", "file");
  PrintTwoLines("appended", "too");
  EXPECT_EQ(FileBytes("spool/report.txt"), "to the spool\r\n\ffile\r\nappended\r\n\ftoo\r\n");
  EXPECT_FALSE(std::filesystem::exists("LPT1.PRN"));
}

TEST(Printer, ACommandReceivesTheJobOnItsStandardInput) {
  pelm::testing::TempDir dir;
  // What the command prints goes nowhere; only the file it writes counts.
  PrinterSetting setting("|echo started; cat > received.txt");
  PrintJob job;
  EXPECT_EQ(job.destination(), "the command echo started; cat > received.txt");
  job.WriteLine("line one");
  job.FormFeed();
  job.Close();
  EXPECT_EQ(FileBytes("received.txt"), "line one\r\n\f");

  // A job abandoned without closing still reaches the command with what was
  // written, and the command is waited for.
  {
    PrintJob abandoned;
    abandoned.WriteLine("half a report");
  }
  EXPECT_EQ(FileBytes("received.txt"), "half a report\r\n");
}

// The settings file's printer and charset serve where the environment
// names none; PELM_PRINTER and PELM_CHARSET win over them.
TEST(Printer, TheSettingsFileNamesThePrinterAndItsSetUnlessTheEnvironmentDoes) {
  pelm::testing::TempDir dir;
  PrinterSetting none;
  const Settings settings = ParseSettings("printer = from-file.txt\ncharset = CP1252\n", "pelm.conf", "/home/ann");
  ASSERT_TRUE(settings.problems.empty());
  {
    PrintJob job(settings);
    job.WriteLine("Jos\x82");
    job.Close();
  }
  EXPECT_EQ(FileBytes("from-file.txt"), "Jos\xE9\r\n");
  EXPECT_FALSE(std::filesystem::exists("LPT1.PRN"));

  PrinterSetting environment("from-environment.txt");
  pelm::testing::EnvSetting charset(kCharsetVariable, "UTF-8");
  {
    PrintJob job(settings);
    job.WriteLine("Jos\x82");
    job.Close();
  }
  EXPECT_EQ(FileBytes("from-environment.txt"), "Jos\u00E9\r\n");
  EXPECT_EQ(FileBytes("from-file.txt"), "Jos\xE9\r\n");
}

// A job is UTF-8, whatever the codes of the report's text, with its line
// ends and form feeds; PELM_CHARSET=CP437 gives the report's own bytes, and
// another set its own forms.
TEST(Printer, JobsAreUtf8OrTheSetOfPelmCharset) {
  pelm::testing::TempDir dir;
  PrinterSetting setting("|cat > out.txt");
  const std::string line = "Jos\x82 M\x81ller \xC4\xCD\xB3 \x01\x7F \xE0\xFF\xFE";
  struct Case {
    std::optional<std::string> charset;
    std::string printed;
  };
  const Case cases[] = {
      {std::nullopt, "Jos\u00E9 M\u00FCller \u2500\u2550\u2502 \u263A\u2302 \u03B1\u00A0\u25A0\r\n\f"},
      {"CP437", line + "\r\n\f"},
      {"ibm437", line + "\r\n\f"},
      {"UTF-8", "Jos\u00E9 M\u00FCller \u2500\u2550\u2502 \u263A\u2302 \u03B1\u00A0\u25A0\r\n\f"},
      // Windows-1252 has the letters but few of the rest: they come as
      // their nearest forms, or "?".
      {"CP1252", "Jos\xE9 M\xFCller -?| :)? ?\xA0?\r\n\f"},
  };
  for (const Case& c : cases) {
    pelm::testing::EnvSetting charset(kCharsetVariable, c.charset);
    PrintJob job;
    job.WriteLine(line);
    job.FormFeed();
    job.Close();
    EXPECT_EQ(FileBytes("out.txt"), c.printed) << c.charset.value_or("(default)");
  }

  pelm::testing::EnvSetting unknown(kCharsetVariable, "NO-SUCH-SET");
  try {
    PrintJob job;
    ADD_FAILURE() << "a job in an unknown set";
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.where(), "LPT1:");
    EXPECT_NE(e.cause().find("NO-SUCH-SET"), std::string::npos) << e.cause();
  }
}

// Each setting fails at some point of a job of one line; the failure is a
// ProgramError of "LPT1:", the program goes on (a command that stops
// reading does not kill it with SIGPIPE), and a job to LPT1.PRN afterwards
// works.
TEST(Printer, FailuresAreProgramErrorsOfLpt1AndTheNextJobWorks) {
  struct Case {
    const char* setting;
    const char* why;
  };
  const Case cases[] = {
      {"|exit 3", "the command ends with an error status"},
      {"|/no/such/program", "the command cannot be found (status 127)"},
      {"|", "no command is given"},
      {"|head -c 10 > /dev/null", "the command stops reading a long job"},
      {"|kill -9 $$", "the command is killed"},
      {"no-such-directory/x.prn", "the file cannot be created"},
      {".", "the printer file is a directory"},
      {"/dev/full", "the file cannot be written (disk full)"},
  };
  pelm::testing::TempDir dir;
  struct sigaction before {};
  ::sigaction(SIGPIPE, nullptr, &before);
  for (const Case& c : cases) {
    {
      PrinterSetting setting(c.setting);
      try {
        PrintJob job;
        for (int i = 0; i < 20000; ++i) job.WriteLine("a line of a long report, written again and again");
        job.Close();
        ADD_FAILURE() << c.why << ": no failure";
      } catch (const ProgramError& e) {
        EXPECT_EQ(e.where(), "LPT1:") << c.why;
        EXPECT_FALSE(e.cause().empty()) << c.why;
      }
    }
    struct sigaction after {};
    ::sigaction(SIGPIPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << c.why << ": SIGPIPE handling put back";

    PrinterSetting fixed;
    std::filesystem::remove("LPT1.PRN");
    PrintTwoLines("after", c.setting);
    EXPECT_EQ(FileBytes("LPT1.PRN"), std::string("after\r\n\f") + c.setting + "\r\n") << c.why;
  }
}

// LPT1.PRN as a link: only a link to a device (a printer port; /dev/null
// here) is printed to. A link to a file, one that leads nowhere and a
// named pipe are printer failures that leave what they lead to untouched
// and never wait for a reader.
TEST(Printer, Lpt1PrnIsNeverWrittenThroughALinkExceptToADevice) {
  namespace fs = std::filesystem;
  pelm::testing::TempDir dir;
  PrinterSetting setting;
  std::ofstream("Letter.txt") << "a letter";
  ASSERT_EQ(::mkfifo("Pipe", 0600), 0);
  struct Case {
    const char* what;
    void (*make)();
    const char* cause;  // "" when the job prints
  };
  const Case cases[] = {
      {"a link to a file", [] { fs::create_symlink("Letter.txt", "LPT1.PRN"); },
       "the file LPT1.PRN cannot be opened: it is a link to something other than a device"},
      {"a link that leads nowhere", [] { fs::create_symlink("Missing.txt", "LPT1.PRN"); },
       "the file LPT1.PRN cannot be opened: it is a link that leads nowhere"},
      {"a link to a named pipe", [] { fs::create_symlink("Pipe", "LPT1.PRN"); },
       "the file LPT1.PRN cannot be opened: no device or reader answers"},
      {"a named pipe", [] { ::mkfifo("LPT1.PRN", 0600); },
       "the file LPT1.PRN cannot be opened: no device or reader answers"},
      {"a link to a device", [] { fs::create_symlink("/dev/null", "LPT1.PRN"); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("LPT1.PRN");
    c.make();
    try {
      PrintTwoLines("a report", "of two lines");
      EXPECT_STREQ(c.cause, "");
    } catch (const ProgramError& e) {
      EXPECT_EQ(e.where(), "LPT1:");
      EXPECT_EQ(e.cause(), c.cause);
    }
    EXPECT_EQ(FileBytes("Letter.txt"), "a letter");
    EXPECT_FALSE(fs::exists(fs::symlink_status("Missing.txt")));
  }
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status("LPT1.PRN")));
}

TEST(Printer, AClosedJobRefusesFurtherLines) {
  pelm::testing::TempDir dir;
  PrinterSetting setting;
  PrintJob job;
  job.WriteLine("one");
  job.Close();
  job.Close();  // a second close does nothing
  EXPECT_THROW(job.WriteLine("two"), ProgramError);
  EXPECT_EQ(FileBytes("LPT1.PRN"), "one\r\n");
}

}  // namespace
}  // namespace pelm::platform
