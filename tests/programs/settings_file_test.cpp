// The settings file as the programs read it, without a terminal: the data
// directory from the command line, else the environment, else the file;
// what the file could not use told on standard error with its line; and
// every program reading it alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/scratch_dir.h"
#include "support/run_program.h"

namespace pelm::testing {
namespace {

namespace fs = std::filesystem;

const std::string kBin = PELM_BIN_DIR;
const std::string kPath = "PATH=/usr/bin:/bin";

// A scratch directory with a settings file of the test's own under
// config/pelm/pelm.conf, found through XDG_CONFIG_HOME.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories("config/pelm");
    top = fs::current_path().string();
  }
  void Write(const std::string& text) { std::ofstream(File()) << text; }
  std::string File() const { return top + "/config/pelm/pelm.conf"; }
  std::vector<std::string> Env(std::vector<std::string> more = {}) const {
    more.insert(more.begin(), {kPath, "XDG_CONFIG_HOME=" + top + "/config", "HOME=" + top});
    return more;
  }
  // pelm --import of one card, which makes Names.MDB in the data directory
  // it chose.
  Ran Import(std::vector<std::string> options, const std::vector<std::string>& env) {
    std::vector<std::string> words{kBin + "/pelm"};
    words.insert(words.end(), options.begin(), options.end());
    words.insert(words.end(), {"--import", top + "/card.vcf"});
    return RunProgram(words, env);
  }

  ScratchDir dir;
  std::string top;
};

// Each later source wins: the file, then PELM_DIR, then --dir; "~/" in the
// file is the home directory.
TEST_F(SettingsFileTest, TheDataDirectoryIsTheCommandLinesElseTheEnvironmentsElseTheFiles) {
  for (const char* d : {"home-data", "file-data", "env-data", "line-data"}) fs::create_directory(d);
  std::ofstream("card.vcf") << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada Lovelace\r\nN:Lovelace;Ada;;;\r\nEND:VCARD\r\n";
  struct Case {
    std::string setting;
    std::vector<std::string> options, env;
    std::string chosen;
  };
  const Case cases[] = {
      {"data-dir = ~/home-data\n", {}, {}, "home-data"},
      {"data-dir = " + top + "/file-data\n", {}, {}, "file-data"},
      {"data-dir = " + top + "/file-data\n", {}, {"PELM_DIR=" + top + "/env-data"}, "env-data"},
      {"data-dir = " + top + "/file-data\n", {"--dir", top + "/line-data"}, {"PELM_DIR=" + top + "/env-data"},
       "line-data"},
      {"data-dir = " + top + "/file-data\n", {}, {"PELM_DIR="}, "file-data"},  // an empty PELM_DIR names none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    Write(c.setting);
    Ran ran = Import(c.options, Env(c.env));
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(fs::exists(c.chosen + "/Names.MDB")) << ran.err;
    for (const char* d : {"home-data", "file-data", "env-data", "line-data"}) {
      if (d != c.chosen) EXPECT_FALSE(fs::exists(std::string(d) + "/Names.MDB")) << d;
    }
    fs::remove(c.chosen + "/Names.MDB");
  }
  EXPECT_FALSE(fs::exists("Names.MDB"));
}

// pelm, pelmutl and the engine's tools read the file alike: each tells a
// line it cannot use, and each refuses a data-dir that is not there rather
// than work in the current directory.
TEST_F(SettingsFileTest, EveryProgramTellsTheFilesProblemsAndRefusesAMissingDataDirectory) {
  Write("# the user's settings\nclock = 25\ndata-dir = " + top + "/gone\n");
  const std::string problem = ": " + File() + ": line 2: clock: \"25\" is not 12 or 24; 12 is used\n";
  for (const std::string program : {"pelm", "pelmutl", "isamrepr", "isampack", "proisamd"}) {
    SCOPED_TRACE(program);
    std::vector<std::string> words{kBin + "/" + program};
    if (program == "isamrepr" || program == "isampack") words.push_back("Names.MDB");
    Ran ran = RunProgram(words, Env());
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, program + problem + program + ": " + top + "/gone (data-dir in " + File() +
                           "): no such directory\n");
  }
  std::vector<std::string> here;
  for (const auto& e : fs::directory_iterator(".")) here.push_back(e.path().filename().string());
  EXPECT_EQ(here, std::vector<std::string>{"config"}) << "nothing made here";
}

// A problem is told and the rest of the file is used; --help reads no file.
TEST_F(SettingsFileTest, AProblemIsToldAndTheProgramGoesOn) {
  fs::create_directory("data");
  Write("colour = blue\ndata-dir = " + top + "/data\n");
  Ran ran = RunProgram({kBin + "/pelm", "--export", "ical"}, Env());
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err, "pelm: " + File() + ": line 1: unknown key \"colour\"; it is passed over\n"
                     "pelm: 0 entries exported\n");
  EXPECT_EQ(ran.out.substr(0, 17), "BEGIN:VCALENDAR\r\n");

  ran = RunProgram({kBin + "/pelm", "--help"}, Env());
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.err, "");
  EXPECT_NE(ran.out.find("pelm.conf"), std::string::npos) << "the help names the file";
}

}  // namespace
}  // namespace pelm::testing
