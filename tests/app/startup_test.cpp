// Start-up: the command text, the start modes, the banner, the missing
// help file screen.
#include "app/startup.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/schema.h"
#include "support/world.h"

namespace pelm {
namespace {

namespace keys = platform::keys;
using platform::Attr;
using platform::Key;

testing::World Unopened(bool with_manager = true) {
  ::unsetenv("NO_COLOR");
  testing::WorldOptions o;
  o.open_database = false;
  o.copy_manager = with_manager;
  return testing::World(o);
}

bool Exists(const char* name) { return std::filesystem::exists(name); }

TEST(CommandText, JoinsTrimsAndCapitalises) {
  struct Case {
    std::vector<std::string> operands;
    const char* want;
  };
  const Case cases[] = {
      {{}, ""},
      {{"a"}, "A"},
      {{"  smith"}, "SMITH"},
      {{"*s"}, "*S"},
      {{"van", "dyke"}, "VAN DYKE"},
      {{"o'brien-1"}, "O'BRIEN-1"},
      {{"-"}, "-"},
      // UTF-8 arguments in the records' characters; only a-z are capitalised.
      {{"\u00e9"}, "\x82"},
      {{"jos\u00e9", "m\u00fcller"}, "JOS\x82 M\x81LLER"},
      {{"*m\u00fc"}, "*M\x81"},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandText(c.operands), c.want);
}

TEST(Startup, BannerThenMenuAndTheBannerKeyDoesNotReachTheMenu) {
  testing::World w = Unopened();
  // 'x' dismisses the banner (in the menu it would beep); the script then
  // runs out in the main menu.
  w.con().Type("x");
  EXPECT_THROW(RunPelm(w.ctx(), ""), platform::KeyScriptExhausted);
  EXPECT_EQ(w.con().Bells(), 1);  // the banner's own bell
  EXPECT_EQ(w.con().TextAt(3, 2, 8), "Calendar");
  EXPECT_TRUE(Exists("Calendar.MDB"));
  EXPECT_TRUE(Exists("Names.MDB"));
}

TEST(Startup, BannerCells) {
  testing::World w = Unopened();
  w.ctx().AdapterType = "VGA";
  EXPECT_THROW(ShowBanner(w.ctx()), platform::KeyScriptExhausted);
  auto& con = w.con();
  EXPECT_EQ(con.TextAt(1, 1, 3), std::string("\xC9\xCD\xCD"));
  EXPECT_EQ(con.GetCell(1, 80).ch, 187);
  EXPECT_EQ(con.GetCell(12, 1).ch, 186);
  EXPECT_EQ(con.GetCell(12, 80).ch, 186);
  EXPECT_EQ(con.GetCell(23, 1).ch, 200);
  EXPECT_EQ(con.GetCell(23, 80).ch, 188);
  EXPECT_EQ(con.GetCell(1, 1).attr, Attr(11, 12));
  EXPECT_EQ(con.GetCell(12, 40).attr, Attr(11, 12));
  EXPECT_EQ(con.TextAt(22, 65, 11), "Version 1.5");
  EXPECT_EQ(con.GetCell(22, 65).attr, Attr(15, 12));
  const std::string cont = con.TextAt(23, 22, 33);
  EXPECT_EQ(cont, " >> Press any key to CONTINUE << ");
  EXPECT_EQ(con.GetCell(23, 21).ch, 205);
  EXPECT_EQ(con.GetCell(23, 55).ch, 205);
  // The notice stays inside rows 3-21 and starts between columns 10 and 27.
  for (int r = 2; r <= 22; ++r) {
    const std::string row = con.Row(r).substr(1, 78);
    auto first = row.find_first_not_of(' ');
    if (r == 2) {
      EXPECT_EQ(first, std::string::npos) << r;
    } else if (r == 22) {
      continue;
    } else if (first != std::string::npos) {
      EXPECT_GE(first + 2, 10u) << r;
      EXPECT_LE(first + 2, 27u) << r;
    }
  }
  EXPECT_EQ(con.Bells(), 1);
  EXPECT_FALSE(con.CursorVisible());
}

TEST(Startup, MonochromeBannerTextIsBrightOnBlack) {
  testing::World w = Unopened();
  w.ctx().AdapterType = "MDA";
  EXPECT_THROW(ShowBanner(w.ctx()), platform::KeyScriptExhausted);
  EXPECT_EQ(w.con().GetCell(22, 65).attr, Attr(15, 0));
  EXPECT_EQ(w.con().GetCell(1, 1).attr, Attr(0, 15));
}

TEST(Startup, AnUnknownSingleCharacterEndsAtOnceWithoutOpeningTheDatabase) {
  // "é" is two bytes of the command line but one character.
  for (const char* arg : {"X", "*", "7", "\u00e9"}) {
    testing::World w = Unopened();
    EXPECT_EQ(RunPelm(w.ctx(), CommandText({arg})), 0) << arg;
    EXPECT_EQ(w.con().KeysRead(), 0);
    EXPECT_FALSE(Exists("Calendar.MDB")) << arg;
    EXPECT_FALSE(Exists("Names.MDB")) << arg;
  }
}

TEST(Startup, TodaysActivitiesModeAsksForAnAppointmentAndEnds) {
  testing::World w = Unopened();
  w.con().Type("n");
  EXPECT_EQ(RunPelm(w.ctx(), "V"), 0);
  EXPECT_EQ(w.con().KeysLeft(), 0u);
  EXPECT_TRUE(Exists("Calendar.MDB"));
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(w.con().Line(r), "") << r;
}

TEST(Startup, NameModesRunTheCardSessionAndEndWhenItIsLeft) {
  for (const char* arg : {"N", "SMITH", "*S"}) {
    testing::World w = Unopened();
    w.con().Keys({keys::F(1)});
    EXPECT_EQ(RunPelm(w.ctx(), arg), 0) << arg;
    EXPECT_EQ(w.con().KeysLeft(), 0u) << arg;
    EXPECT_TRUE(Exists("Calendar.MDB")) << arg;
    EXPECT_TRUE(Exists("Names.MDB")) << arg;
  }
}

TEST(Startup, MissingManagerShowsTheHelpFileMessageAfterOneKeyAndMakesNoFile) {
  for (const char* mode : {"", "A", "N", "V", "SMITH"}) {
    SCOPED_TRACE(mode);
    testing::World w = Unopened(false);
    w.con().Type("q");
    EXPECT_EQ(RunPelm(w.ctx(), mode), 1);
    EXPECT_EQ(w.con().KeysRead(), 1);
    EXPECT_EQ(w.con().Bells(), 1);
    // The message stays: the program ends without clearing the screen.
    EXPECT_EQ(w.con().TextAt(5, 20, 40), "P E L M is unable to find the HELP file,");
    EXPECT_EQ(w.con().TextAt(6, 20, 46), "Manager.MDB, in the current working directory.");
    EXPECT_EQ(w.con().TextAt(8, 20, 48), "Please ensure that this file is present and then");
    EXPECT_EQ(w.con().TextAt(9, 20, 16), "restart P E L M.");
    EXPECT_EQ(w.con().GetCell(1, 1).attr, Attr(14, 1));
    // The directory is left as it was.
    EXPECT_TRUE(std::filesystem::is_empty(w.dir()));
  }
}

TEST(Startup, ADamagedManagerIsTreatedAsMissing) {
  testing::World w = Unopened(false);
  { std::FILE* f = std::fopen("Manager.MDB", "w"); std::fputs("not a database at all", f); std::fclose(f); }
  w.con().Type("q");
  StartupFiles files{testing::ShippedManager().string(), ""};
  EXPECT_EQ(RunPelm(w.ctx(), "A", &files), 1);
  EXPECT_EQ(w.con().TextAt(5, 20, 40), "P E L M is unable to find the HELP file,");
  // A damaged help file is the user's to mend: it is not replaced.
  EXPECT_EQ(files.notice, "");
  EXPECT_FALSE(Exists("Calendar.MDB"));
  EXPECT_FALSE(Exists("Names.MDB"));
}

TEST(Startup, AMissingManagerIsCopiedFromTheInstallationAndTheStartGoesOn) {
  testing::World w = Unopened(false);
  const std::string installed = testing::ShippedManager().string();
  StartupFiles files{installed, ""};
  w.con().Keys({keys::F(1)});
  EXPECT_EQ(RunPelm(w.ctx(), "N", &files), 0);
  EXPECT_EQ(w.con().KeysLeft(), 0u);
  EXPECT_EQ(files.notice, "Manager.MDB copied from " + installed);
  std::ifstream copy("Manager.MDB", std::ios::binary), shipped(installed, std::ios::binary);
  EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(copy), {}, std::istreambuf_iterator<char>(shipped), {}));
  EXPECT_TRUE(Exists("Names.MDB"));

  // With a help file in place, and for a mode that opens nothing, nothing
  // is copied.
  for (const char* mode : {"N", "X"}) {
    testing::World again = Unopened(std::string(mode) == "N");
    StartupFiles more{installed, ""};
    again.con().Keys({keys::F(1)});
    EXPECT_EQ(RunPelm(again.ctx(), mode, &more), 0) << mode;
    EXPECT_EQ(more.notice, "") << mode;
    EXPECT_EQ(Exists("Manager.MDB"), std::string(mode) == "N") << mode;
  }
}

// While pelm writes its files anyway, each keeps the id from which the
// UIDs of its exports are made (formats/uid_map.h), so that they go with
// it when the data directory is moved: a row of its own in ExchangeUid.
TEST(Startup, EachDataFileKeepsTheIdOfItsExports) {
  testing::World w = Unopened();
  w.con().Keys({keys::F(1)});
  EXPECT_EQ(RunPelm(w.ctx(), "N"), 0);
  for (const char* file : {store::kCalendarFile, store::kNamesFile}) {
    engine::Isam isam;
    isam.OpenTable(1, file, store::kExchangeUidTable, store::ExchangeUidLayout(), engine::OpenMode::kReadOnly);
    ASSERT_EQ(isam.RecordCount(1), 1) << file;
    store::ExchangeUidRecord id;
    store::Retrieve(isam, 1, id);
    EXPECT_EQ(id.RECORD, 0) << file;
    EXPECT_EQ(id.RID.find_first_not_of("0123456789abcdef"), std::string::npos) << file << ": " << id.RID;
  }
}

// Files of the earlier text format are converted as start-up opens them;
// row 12 shows how far that has come, and the screen beneath comes back.
TEST(Startup, FilesOfTheEarlierTextFormatAreConvertedWithALineOfProgress) {
  struct Recording : platform::HeadlessConsole {
    std::vector<std::string> rows;
    void Flush() override { rows.push_back(Line(12)); }
  };
  ::unsetenv("NO_COLOR");
  auto console = std::make_unique<Recording>();
  Recording& con = *console;
  testing::WorldOptions o;
  o.open_database = false;
  testing::World w(o, std::move(console));
  for (const char* f : {"Calendar.MDB", "Names.MDB"}) {
    std::filesystem::copy_file(std::filesystem::path(PELM_EARLIER_FORMAT_DIR) / f, f);
  }
  con.Keys({keys::F(1)});
  EXPECT_EQ(RunPelm(w.ctx(), "N"), 0);
  auto shown = [&](const std::string& text) {
    return std::any_of(con.rows.begin(), con.rows.end(),
                       [&](const std::string& row) { return row.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(shown("  Working . . .  Calendar.MDB is converted to UTF-8    0 %")) << con.rows.size();
  EXPECT_TRUE(shown("Working . . .  Names.MDB is converted to UTF-8    0 %"));
  std::set<std::string> names_rows;
  for (const std::string& row : con.rows) {
    if (row.find("Names.MDB") != std::string::npos) names_rows.insert(row);
  }
  EXPECT_GE(names_rows.size(), 3u) << "the per cent goes up as the work goes on";
  ASSERT_FALSE(con.rows.empty());
  EXPECT_EQ(con.rows.back().find("Working"), std::string::npos) << "the line is gone when the files are done";
}

TEST(Startup, AppointmentModeEndsWhenTheSessionIsLeft) {
  testing::World w = Unopened();
  w.con().Keys({keys::F(1)});
  EXPECT_EQ(RunPelm(w.ctx(), "A"), 0);
  EXPECT_EQ(w.con().KeysLeft(), 0u);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(w.con().Line(r), "") << r;
}

}  // namespace
}  // namespace pelm
