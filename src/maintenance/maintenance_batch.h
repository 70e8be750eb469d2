// The maintenance batch: the sixteen lines of "PelmTmp.BAT" that repair and
// pack the four database files, and the writing of the file.
//
// The batch removes the backups of the last run, loads the engine's driver,
// repairs and then packs each database file that exists, and unloads the
// driver. The backups go first so that the pack tool can leave fresh ones
// under the same names. The file tests are written "if exist==NAME": the
// interpreter reads the equals signs as separators.
#pragma once

#include <array>
#include <string_view>

namespace pelm::maintenance {

inline constexpr const char* kBatchFile = "PelmTmp.BAT";
// The command that runs the batch, typed as a user would.
inline constexpr const char* kBatchCommand = "PelmTmp";

inline constexpr std::array<std::string_view, 16> kMaintenanceBatch = {
    "@echo off",
    "Cls",
    "if exist==names.bak del names.bak",
    "if exist==manager.bak del manager.bak",
    "if exist==calendar.bak del calendar.bak",
    "if exist==archive.bak del archive.bak",
    "loadhigh proisamd /Ib:20 >nul",
    "if exist==names.mdb \\pelm\\isamrepr names.mdb >nul",
    "if exist==names.mdb \\pelm\\isampack names.mdb >nul",
    "if exist==calendar.mdb \\pelm\\isamrepr calendar.mdb >nul",
    "if exist==calendar.mdb \\pelm\\isampack calendar.mdb >nul",
    "if exist==archive.mdb \\pelm\\isamrepr archive.mdb >nul",
    "if exist==archive.mdb \\pelm\\isampack archive.mdb >nul",
    "if exist==manager.mdb \\pelm\\isamrepr manager.mdb >nul",
    "if exist==manager.mdb \\pelm\\isampack manager.mdb >nul",
    "proisamd /d >nul",
};

// Creates "PelmTmp.BAT" in the working directory (a file of that name in
// any letter case is removed first) and writes the lines, each ended by
// carriage return and line feed.
// Throws platform::ProgramError when the file cannot be made or written;
// a file made but not written whole is removed again.
void WriteMaintenanceBatch();

}  // namespace pelm::maintenance
