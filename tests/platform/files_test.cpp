// Files in the working directory: names found without regard to case, and
// text files of CR LF lines.
#include "platform/files.h"


#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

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
  // A directory opens for reading; its first read fails, and that is a
  // failure, never an empty file.
  std::filesystem::create_directory("Pelmimpt.ASC");
  std::string line;
  EXPECT_THROW(TextFileReader("Pelmimpt.ASC").ReadLine(line), ProgramError);
  EXPECT_THROW(TextFileReader("Pelmimpt.ASC").AtEnd(), ProgramError);
}

}  // namespace
}  // namespace pelm::platform
