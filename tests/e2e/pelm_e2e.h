// What the journeys through the real pelm share: the program and the
// shipped Manager.MDB of this build, and a fixture that gives each test a
// data directory of its own (with Manager.MDB unless the test says not).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tmux_driver.h"

namespace pelm::e2e {

inline const std::string kPelm = PELM_PROGRAM;
inline const std::string kManager = PELM_MANAGER_MDB;

class PelmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("pelm-e2e-" + std::to_string(::getpid()) + "-" + test->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    if (WithManager()) std::filesystem::copy_file(kManager, dir_ / "Manager.MDB");
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Whether the data directory starts with Manager.MDB.
  virtual bool WithManager() const { return true; }
  // A terminal of 80 columns and `height` rows in the data directory.
  TmuxOptions Options(int height = 25) const {
    TmuxOptions o;
    o.height = height;
    o.cwd = dir_.string();
    return o;
  }
  std::filesystem::path dir_;
};

// Row `row` (1-based) of a captured screen, or empty when the capture is
// shorter.
inline std::string RowOf(const std::vector<std::string>& rows, int row) {
  return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row - 1)]
                                                          : std::string();
}

// Waits until row `row` no longer shows `text`.
inline bool RowLacks(const TmuxSession& s, int row, const std::string& text) {
  return s.WaitUntil([&](const std::vector<std::string>& rows) {
    return RowOf(rows, row).find(text) == std::string::npos;
  });
}

// The bytes of a file the program wrote (empty when there is none).
inline std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The rows a query gives on a database file of the data directory, read
// by the sqlite3 program (a reader of the file that is not pelm's own),
// one line per row, columns separated by "|"; empty when it cannot run.
inline std::vector<std::string> StoredRows(const std::filesystem::path& db, const std::string& query) {
  const std::string command = "sqlite3 -readonly '" + db.string() + "' \"" + query + "\" 2>/dev/null";
  std::vector<std::string> rows;
  FILE* out = ::popen(command.c_str(), "r");
  if (out == nullptr) return rows;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  ::pclose(out);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  return rows;
}

// The program has ended by itself, with status 0 and the terminal given back.
inline bool Ended(const TmuxSession& s) {
  std::optional<TmuxSession::Exit> exit = s.WaitForExit();
  return exit && exit->status == 0 && exit->settings_kept;
}

// Passes the banner with a key, leaves the main menu with Esc and waits for
// pelm to end by itself, with status 0 and the terminal given back.
inline ::testing::AssertionResult ThroughTheMenuAndOut(TmuxSession& s) {
  if (!s.WaitForRow(23, ">> Press any key to CONTINUE <<")) return ::testing::AssertionFailure() << s.Screen();
  s.SendLiteral("x");
  if (!s.WaitForRow(1, "ESC to Exit")) return ::testing::AssertionFailure() << s.Screen();
  s.SendKeys({"Escape"});
  if (!Ended(s)) return ::testing::AssertionFailure() << s.Screen();
  return ::testing::AssertionSuccess();
}

// From the main menu, Reports -> Appointments: false when the Reports menu
// does not open the appointment reports (the bell answers instead of the
// box).
inline bool OpenAppointmentReports(TmuxSession& s) {
  s.SendLiteral("r");
  if (!s.WaitForRow(11, "Appointments")) return false;
  s.SendLiteral("a");
  return s.WaitForRow(11, "Print APPIONTMENTS");
}

// The line pelm leaves on standard error after a first start has copied
// Manager.MDB from `installed` (on one or two rows at the top).
inline ::testing::AssertionResult SaysManagerWasCopied(const TmuxSession& s, const std::string& installed) {
  const std::vector<std::string> rows = s.Capture();
  if (RowOf(rows, 1) + RowOf(rows, 2) == "pelm: Manager.MDB copied from " + installed) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << s.Screen();
}

}  // namespace pelm::e2e
