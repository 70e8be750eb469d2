// The batch file as pelmutl writes it, byte for byte, and its replacing of
// an older file of that name.
#include "maintenance/maintenance_batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scratch_dir.h"

namespace pelm::maintenance {
namespace {

// Binary mode, so that the carriage returns are compared as they stand in the file.
std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Written out in full rather than built from the program's own constants, so that any change to
// the batch shows here. The order matters: the driver is loaded before the first tool and unloaded
// after the last, and each file is repaired before it is packed.
const char* const kBatch =
    "@echo off\r\n"
    "Cls\r\n"
    "if exist==names.bak del names.bak\r\n"
    "if exist==manager.bak del manager.bak\r\n"
    "if exist==calendar.bak del calendar.bak\r\n"
    "if exist==archive.bak del archive.bak\r\n"
    "loadhigh proisamd /Ib:20 >nul\r\n"
    "if exist==names.mdb \\pelm\\isamrepr names.mdb >nul\r\n"
    "if exist==names.mdb \\pelm\\isampack names.mdb >nul\r\n"
    "if exist==calendar.mdb \\pelm\\isamrepr calendar.mdb >nul\r\n"
    "if exist==calendar.mdb \\pelm\\isampack calendar.mdb >nul\r\n"
    "if exist==archive.mdb \\pelm\\isamrepr archive.mdb >nul\r\n"
    "if exist==archive.mdb \\pelm\\isampack archive.mdb >nul\r\n"
    "if exist==manager.mdb \\pelm\\isamrepr manager.mdb >nul\r\n"
    "if exist==manager.mdb \\pelm\\isampack manager.mdb >nul\r\n"
    "proisamd /d >nul\r\n";

TEST(MaintenanceBatch, SixteenLinesEachEndedByCarriageReturnAndLineFeed) {
  testing::ScratchDir dir;
  WriteMaintenanceBatch();
  EXPECT_EQ(ReadBytes("PelmTmp.BAT"), kBatch);
}

// What stood under the batch's name before: whatever it was, the new batch
// is the one file of that name, an ordinary file, and nothing else changed.
TEST(MaintenanceBatch, ReplacesWhatHadItsName) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    // Called once the scratch directory exists, since it places its files in the working
    // directory. A plain function pointer is enough because the lambdas capture nothing.
    void (*place)();
  };
  // The 5000 bytes are more than the batch needs, so writing over the old file without shortening
  // it would leave a tail of x. In the second case, writing through the link would change
  // Notes.txt and leave the link in place.
  const Case cases[] = {
      {"an older, longer batch in another letter case",
       [] { std::ofstream("pelmtmp.bat", std::ios::binary) << std::string(5000, 'x'); }},
      {"a link to another file",
       [] {
         std::ofstream("Notes.txt", std::ios::binary) << "mine";
         fs::create_symlink("Notes.txt", "PelmTmp.BAT");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDir dir;
    c.place();
    WriteMaintenanceBatch();
    std::vector<std::string> batches;
    // Collects whatever is there besides Notes.txt, so a second batch in another letter case or a
    // leftover temporary file would be counted.
    for (const auto& entry : fs::directory_iterator(".")) {
      std::string name = entry.path().filename().string();
      if (name != "Notes.txt") batches.push_back(name);
    }
    ASSERT_EQ(batches.size(), 1u) << "a second batch was made beside the old one";
    // symlink_status looks at the entry itself; a check that followed links would also accept a
    // link to an ordinary file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(batches[0])));
    EXPECT_EQ(ReadBytes(batches[0]), kBatch);
    if (fs::exists("Notes.txt")) {
      EXPECT_EQ(ReadBytes("Notes.txt"), "mine");
    }
  }
}

}  // namespace
}  // namespace pelm::maintenance
