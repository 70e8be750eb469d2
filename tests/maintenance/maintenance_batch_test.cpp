// The batch file as pelmutl writes it, byte for byte, and its replacing of
// an older file of that name.
#include "maintenance/maintenance_batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/scratch_dir.h"

namespace pelm::maintenance {
namespace {

std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(MaintenanceBatch, SixteenLinesEachEndedByCarriageReturnAndLineFeed) {
  testing::ScratchDir dir;
  // An older, longer batch in another letter case is the file replaced.
  std::ofstream("pelmtmp.bat", std::ios::binary) << std::string(5000, 'x');
  WriteMaintenanceBatch();
  EXPECT_EQ(ReadBytes("pelmtmp.bat"),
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
            "proisamd /d >nul\r\n");
  EXPECT_FALSE(std::filesystem::exists("PelmTmp.BAT")) << "a second batch was made beside the old one";
}

}  // namespace
}  // namespace pelm::maintenance
