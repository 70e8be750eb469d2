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
#include <sqlite3.h>

#include "platform/error.h"
#include "store/schema.h"
#include "support/world.h"

namespace pelm {
namespace {

namespace keys = platform::keys;
using platform::Attr;
using platform::Key;

// The database is left closed, so that the RunPelm under test opens or makes the files itself.
// With `with_manager` false the directory has no Manager.MDB either. NO_COLOR is removed before
// the world is built, so a setting in the tester's shell cannot change the colours the tests
// compare.
testing::World Unopened(bool with_manager = true) {
  ::unsetenv("NO_COLOR");
  testing::WorldOptions o;
  o.open_database = false;
  o.copy_manager = with_manager;
  return testing::World(o);
}

// The name is relative, so the answer holds for the working directory at the moment of the call.
bool Exists(const char* name) { return std::filesystem::exists(name); }

TEST(CommandText, JoinsTrimsAndCapitalises) {
  struct Case {
    std::vector<std::string> operands;
    const char* want;
  };
  // A hexadecimal escape takes in every hex digit after it: "\x81LLER" ends at the L, but a new
  // case with 0-9 or A-F next must split the literal.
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
  // The exception is the expected way out: the menu would wait for keys for ever, and the empty
  // script stops it there.
  EXPECT_THROW(RunPelm(w.ctx(), ""), platform::KeyScriptExhausted);
  EXPECT_EQ(w.con().Bells(), 1);  // the banner's own bell
  EXPECT_EQ(w.con().TextAt(3, 2, 8), "Calendar");
  EXPECT_TRUE(Exists("Calendar.MDB"));
  EXPECT_TRUE(Exists("Names.MDB"));
}

TEST(Startup, BannerCells) {
  testing::World w = Unopened();
  w.ctx().AdapterType = "VGA";
  // With no key in the script the wait at the end of the banner throws, which leaves the finished
  // banner on the screen to be examined.
  EXPECT_THROW(ShowBanner(w.ctx()), platform::KeyScriptExhausted);
  auto& con = w.con();
  // The codes are the double-line frame of code page 437: 201, 187, 200 and 188 are the corners,
  // 205 the horizontal and 186 the vertical line.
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
  // The prompt's 33 characters fill columns 22-54, so columns 21 and 55, checked next, must still
  // be frame.
  const std::string cont = con.TextAt(23, 22, 33);
  EXPECT_EQ(cont, " >> Press any key to CONTINUE << ");
  EXPECT_EQ(con.GetCell(23, 21).ch, 205);
  EXPECT_EQ(con.GetCell(23, 55).ch, 205);
  // The notice stays inside rows 3-21 and starts between columns 10 and 27.
  for (int r = 2; r <= 22; ++r) {
    // The cut drops the frame in columns 1 and 80, so index 0 is column 2 and `first + 2` is the
    // screen column: an index of 8 means column 10.
    const std::string row = con.Row(r).substr(1, 78);
    auto first = row.find_first_not_of(' ');
    if (r == 2) {
      EXPECT_EQ(first, std::string::npos) << r;
    } else if (r == 22) {
      // Row 22 holds the version text at column 65, which the limits for the notice do not fit.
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
    // CommandText turns the two bytes of "é" into the one character 0x82; given directly, they
    // would reach RunPelm as a text of two.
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
  // Together with the normal return this proves that exactly one key was wanted: one more would
  // have thrown, one fewer would leave the "n" unread.
  EXPECT_EQ(w.con().KeysLeft(), 0u);
  EXPECT_TRUE(Exists("Calendar.MDB"));
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(w.con().Line(r), "") << r;
}

TEST(Startup, NameModesRunTheCardSessionAndEndWhenItIsLeft) {
  for (const char* arg : {"N", "SMITH", "*S"}) {
    // A new world for each argument, so the files found below cannot come from the round before.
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
    // No StartupFiles is passed, so RunPelm has no installed copy to fall back on and ends with 1.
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
  // A good installed copy is offered on purpose: the empty notice below then shows that it was not
  // used, rather than not found.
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
  // The first member tells RunPelm where the installed help file is; the second comes back with
  // the notice of a copy made, or stays empty.
  StartupFiles files{installed, ""};
  w.con().Keys({keys::F(1)});
  EXPECT_EQ(RunPelm(w.ctx(), "N", &files), 0);
  EXPECT_EQ(w.con().KeysLeft(), 0u);
  EXPECT_EQ(files.notice, "Manager.MDB copied from " + installed);
  std::ifstream copy("Manager.MDB", std::ios::binary), shipped(installed, std::ios::binary);
  // The empty braces are end-of-stream iterators. With both ends given, a copy that is cut short
  // or too long fails as well as one with a wrong byte.
  EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(copy), {}, std::istreambuf_iterator<char>(shipped), {}));
  EXPECT_TRUE(Exists("Names.MDB"));

  // With a help file in place, and for a mode that opens nothing, nothing
  // is copied.
  for (const char* mode : {"N", "X"}) {
    testing::World again = Unopened(std::string(mode) == "N");
    StartupFiles more{installed, ""};
    // Mode "N" needs this key to leave the card session; "X" ends before reading it, so the keys
    // left are not checked here.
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
    // The progress line is gone when RunPelm returns, so row 12 is noted at each flush, the moment
    // it would reach the display.
    void Flush() override { rows.push_back(Line(12)); }
  };
  ::unsetenv("NO_COLOR");
  auto console = std::make_unique<Recording>();
  // The reference is taken before the pointer is moved into the world, and is good only as long as
  // `w` lives.
  Recording& con = *console;
  testing::WorldOptions o;
  o.open_database = false;
  testing::World w(o, std::move(console));
  for (const char* f : {"Calendar.MDB", "Names.MDB"}) {
    // The old files must be in place before RunPelm opens them. The copy fails on a file that
    // already exists, so the world must not have opened the database and made its own.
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
  // A set, because the same row may be flushed many times: only different rows count, such as 0 %
  // and two later figures.
  std::set<std::string> names_rows;
  for (const std::string& row : con.rows) {
    if (row.find("Names.MDB") != std::string::npos) names_rows.insert(row);
  }
  EXPECT_GE(names_rows.size(), 3u) << "the per cent goes up as the work goes on";
  // ASSERT ends the test here, since back() on an empty vector is undefined.
  ASSERT_FALSE(con.rows.empty());
  EXPECT_EQ(con.rows.back().find("Working"), std::string::npos) << "the line is gone when the files are done";
}

std::string Bytes(const char* file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void PutBytes(const char* file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The page number of the first page of `table`, read through SQLite.
long RootPage(const char* file, const char* table) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = ?1", -1, &stmt, nullptr);
  sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
  const long page = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return page;
}

// Damage that costs little to find - a file shorter than its header says,
// cut at a page's end or in the middle of one, or a table or index whose
// first page is zeroed - ends every start mode alike, before anything is
// read or written: "the file is damaged; run pelmutl", and the file is
// left as it was. (pelm reports the failure and ends with status 1.)
TEST(Startup, DamageFoundAtTheStartEndsEveryModeAlike) {
  std::string calendar, names;
  {
    testing::World maker = Unopened();
    {
      engine::Isam isam;
      store::GroupTable groups;
      ASSERT_TRUE(store::OpenDatabase(isam, groups));
      for (int i = 0; i < 400; ++i) {
        store::AppointmentRecord a;
        a.DATE = a.LEAD = 17000 + i;
        a.EVENT = "Meeting " + std::to_string(i);
        store::Insert(isam, store::kTimeChannel, a);
        store::NameRecord n;
        n.NAME = "Card " + std::to_string(i);
        store::Insert(isam, store::kNamesChannel, n);
      }
    }
    calendar = Bytes("Calendar.MDB");
    names = Bytes("Names.MDB");
  }
  ASSERT_GT(calendar.size(), 8u * 4096);
  auto zeroed = [](std::string bytes, long page) {
    return bytes.replace(static_cast<std::size_t>(page - 1) * 4096, 4096, std::string(4096, '\0'));
  };
  struct Damage {
    const char* what;
    const char* file;
    std::string bytes;
  };
  std::vector<Damage> damages = {
      {"cut at a page's end", "Calendar.MDB", calendar.substr(0, calendar.size() / 4096 / 2 * 4096)},
      {"cut in the middle of a page", "Calendar.MDB", calendar.substr(0, calendar.size() - 1000)},
  };
  {
    testing::World finder = Unopened();
    PutBytes("Names.MDB", names);
    damages.push_back({"the table's first page zeroed", "Names.MDB", zeroed(names, RootPage("Names.MDB", "Names"))});
    damages.push_back(
        {"an index's first page zeroed", "Names.MDB", zeroed(names, RootPage("Names.MDB", "Names.ZipCode"))});
  }
  for (const Damage& d : damages) {
    for (const char* mode : {"", "A", "N", "V", "SMITH", "*SMITH"}) {
      SCOPED_TRACE(std::string(d.what) + ", mode \"" + mode + "\"");
      testing::World w = Unopened();
      PutBytes("Calendar.MDB", calendar);
      PutBytes("Names.MDB", names);
      PutBytes(d.file, d.bytes);
      w.con().Keys({keys::F(1), keys::F(1)});
      try {
        RunPelm(w.ctx(), mode);
        ADD_FAILURE() << "pelm started";
      } catch (const platform::ProgramError& e) {
        EXPECT_EQ(std::string(e.what()), std::string(d.file) + ": the file is damaged; run pelmutl");
      }
      w.ctx().isam.Abandon();
      EXPECT_EQ(Bytes(d.file), d.bytes);
      EXPECT_EQ(w.con().KeysRead(), 0) << "a screen waited for a key";
    }
  }
}

TEST(Startup, AppointmentModeEndsWhenTheSessionIsLeft) {
  testing::World w = Unopened();
  // F1 leaves the appointment session; as no main menu follows, RunPelm returns instead of running
  // out of keys.
  w.con().Keys({keys::F(1)});
  EXPECT_EQ(RunPelm(w.ctx(), "A"), 0);
  EXPECT_EQ(w.con().KeysLeft(), 0u);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(w.con().Line(r), "") << r;
}

}  // namespace
}  // namespace pelm
