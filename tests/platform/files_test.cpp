// Files in the working directory: names found without regard to case, text
// files of CR LF lines, and copies brought in whole.
#include "platform/files.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/child_process.h"
#include "platform/error.h"
#include "support/world.h"

namespace pelm::platform {
namespace {

std::string Contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Files, NamesAreFoundWithoutRegardToCase) {
  pelm::testing::TempDir dir;
  std::ofstream("names.mdb") << "x";
  EXPECT_EQ(ResolveFileName("Names.MDB"), "names.mdb");
  EXPECT_EQ(ResolveFileName("Calendar.MDB"), "Calendar.MDB");
  EXPECT_TRUE(FileExists("NAMES.MDB"));
  EXPECT_TRUE(RemoveFile("Names.Mdb"));
  EXPECT_FALSE(FileExists("names.mdb"));
  EXPECT_FALSE(RemoveFile("names.mdb"));
}

TEST(Files, LinesAreWrittenWithCarriageReturnAndLineFeed) {
  pelm::testing::TempDir dir;
  {
    TextFileWriter out("Names.Prn");
    out.WriteLine("\"Smith, John\",\"Acme\"");
    out.WriteLine("");
    out.Write("\x0c");
    out.Close();
  }
  EXPECT_EQ(Contents("Names.Prn"), "\"Smith, John\",\"Acme\"\r\n\r\n\x0c");
  {
    TextFileWriter out("names.prn", TextFileWriter::Mode::kAppend);
    out.WriteLine("more");
    out.Close();
  }
  EXPECT_EQ(Contents("Names.Prn"), "\"Smith, John\",\"Acme\"\r\n\r\n\x0cmore\r\n");
  {
    TextFileWriter out("NAMES.PRN");  // replaces
    out.Close();
  }
  EXPECT_EQ(Contents("Names.Prn"), "");
}

TEST(Files, ReadingTakesEveryKindOfLineEnd) {
  pelm::testing::TempDir dir;
  std::ofstream("Pelmimpt.ASC", std::ios::binary) << "one\r\ntwo\nthree\rfour";
  TextFileReader in("pelmimpt.asc");
  EXPECT_EQ(in.ReadBytes(3), "one");
  std::string line;
  std::vector<std::string> lines;
  while (in.ReadLine(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"", "two", "three", "four"}));
  EXPECT_TRUE(in.AtEnd());
}

// A file that replaces another: nothing is written through a link, whether
// the link has the file's name or the work name, and an unfinished file
// leaves the old one and no work file behind.
TEST(Files, AReplacingFileReplacesLinksAndNeverWritesThroughThem) {
  namespace fs = std::filesystem;
  pelm::testing::TempDir dir;
  std::ofstream("Notes.txt") << "the user's notes";
  std::ofstream("Other.txt") << "other notes";
  fs::create_symlink("Notes.txt", "Names.Prn");
  fs::create_symlink("Other.txt", "Names.$$$");
  {
    ReplacingFile out("Names.Prn", "Names.$$$");
    out.WriteLine("exported");
    out.Finish();
  }
  EXPECT_EQ(Contents("Notes.txt"), "the user's notes");
  EXPECT_EQ(Contents("Other.txt"), "other notes");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("Names.Prn")));
  EXPECT_EQ(Contents("Names.Prn"), "exported\r\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status("Names.$$$")));

  // A dangling link is replaced too; an unfinished file changes nothing.
  fs::remove("Names.Prn");
  fs::create_symlink("Missing.txt", "Names.Prn");
  {
    ReplacingFile out("names.prn", "Names.$$$");
    out.WriteLine("half");
  }
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status("Names.Prn")));
  EXPECT_FALSE(fs::exists(fs::symlink_status("Names.$$$")));
  {
    ReplacingFile out("names.prn", "Names.$$$");
    out.Finish();
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status("Missing.txt")));
  EXPECT_EQ(Contents("Names.Prn"), "");
}

TEST(Files, FailuresNameTheFile) {
  pelm::testing::TempDir dir;
  try {
    TextFileReader in("Missing.ASC");
    FAIL() << "a missing file was opened";
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.where(), "Missing.ASC");
    EXPECT_NE(std::string(e.what()).find("does not exist"), std::string::npos);
  }
  std::filesystem::create_directory("Names.Prn");
  EXPECT_THROW(TextFileWriter("Names.Prn"), ProgramError);
  try {
    ReplacingFile("Names.Prn", "Names.$$$").Finish();
    FAIL() << "a directory was replaced";
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.what(), std::string("Names.Prn: cannot be written: it is a directory"));
  }
  EXPECT_FALSE(std::filesystem::exists("Names.$$$"));
  // A directory opens for reading; its first read fails, and that is a
  // failure, never an empty file.
  std::filesystem::create_directory("Pelmimpt.ASC");
  std::string line;
  EXPECT_THROW(TextFileReader("Pelmimpt.ASC").ReadLine(line), ProgramError);
  EXPECT_THROW(TextFileReader("Pelmimpt.ASC").AtEnd(), ProgramError);
}

// A copy takes its name only when it is whole, with the permissions a new
// file gets; a source that cannot be read leaves nothing behind.
TEST(Files, ACopyIsBroughtInWholeOrNotAtAll) {
  pelm::testing::TempDir dir;
  std::filesystem::create_directory("shipped");
  std::string bytes(200000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  std::ofstream("shipped/Manager.MDB", std::ios::binary) << bytes;
  ::chmod("shipped/Manager.MDB", 0444);

  const mode_t mask = ::umask(022);
  CopyFileIn("shipped/Manager.MDB", "Manager.MDB");
  ::umask(mask);
  EXPECT_EQ(Contents("Manager.MDB"), bytes);
  struct stat st;
  ASSERT_EQ(::stat("Manager.MDB", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // A disk that fills midway: the part written goes again.
  const std::string full = pelm::testing::RunInChild([] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      CopyFileIn("shipped/Manager.MDB", "Full.MDB");
    } catch (const ProgramError& e) {
      return std::string(e.what());
    }
    return std::string("the copy did not fail");
  });
  EXPECT_EQ(full, "Full.MDB: cannot be written: the disk is full");

  std::filesystem::create_directory("unreadable");
  EXPECT_THROW(CopyFileIn("unreadable", "Other.MDB"), ProgramError);
  EXPECT_THROW(CopyFileIn("missing", "Other.MDB"), ProgramError);
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"Manager.MDB", "shipped", "unreadable"}));
}

}  // namespace
}  // namespace pelm::platform
