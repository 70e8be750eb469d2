// The menus: highlight, hot keys, wrap-around, Esc and the redraw rules.
#include "app/menus.h"

#include <filesystem>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "shell/screen.h"
#include "support/world.h"

namespace pelm {
namespace {

namespace keys = platform::keys;
using platform::Attr;
using platform::Key;
using platform::KeyScriptExhausted;

class Menus : public testing::ScreenTest {
 protected:
  // Runs the main menu on the script and stops it when the script runs out.
  void RunUntilScriptEnds(std::initializer_list<Key> script) {
    con().Keys(script);
    EXPECT_THROW(MainMenu(ctx()), KeyScriptExhausted);
  }
  bool Highlighted(int row, int col) { return con().GetCell(row, col).attr == Attr(15, 12); }
};

TEST_F(Menus, MainMenuLayout) {
  RunUntilScriptEnds({});
  EXPECT_EQ(con().TextAt(1, 4, 11), "ESC to Exit");
  const char* labels[] = {"Calendar", "Appointments", "Names", "UtilitieS", "Reports"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(con().TextAt(3 + 2 * i, 2, static_cast<int>(strlen(labels[i]))), labels[i]);
  // The first entry is highlighted over the whole bar (columns 1-15).
  for (int c = 1; c <= 15; ++c) EXPECT_TRUE(Highlighted(3, c)) << c;
  EXPECT_EQ(con().GetCell(5, 3).attr, Attr(4, 15));
  EXPECT_EQ(con().GetCell(5, 2).attr, Attr(1, 15));   // hot letter A
  EXPECT_EQ(con().GetCell(9, 10).attr, Attr(1, 15));  // hot letter S of UtilitieS
  EXPECT_EQ(con().GetCell(9, 2).attr, Attr(4, 15));
}

TEST_F(Menus, UpAndDownWrapAround) {
  RunUntilScriptEnds({keys::Up});
  EXPECT_TRUE(Highlighted(11, 3));
  EXPECT_FALSE(Highlighted(3, 3));
  EXPECT_EQ(ctx().MenuChoice, 5);
  con().Keys({keys::Down});
  // Continue the same menu state: Down on the last entry wraps to the first.
  MenuDown(ctx(), kMainMenu, 15);
  EXPECT_EQ(ctx().MenuChoice, 1);
  EXPECT_TRUE(Highlighted(3, 3));
  EXPECT_FALSE(Highlighted(11, 3));
}

TEST_F(Menus, HotKeysInEitherCaseOpenTheCalendarMenu) {
  for (Key k : {Key::Char('c'), Key::Char('C')}) {
    RunUntilScriptEnds({k});
    EXPECT_EQ(con().TextAt(3, 17, 19), "Project - a - Month");
    EXPECT_EQ(con().TextAt(7, 17, 19), "Calendar Arithmetic");
    EXPECT_TRUE(Highlighted(3, 16));
    EXPECT_TRUE(Highlighted(3, 37));
    EXPECT_EQ(con().GetCell(7, 26).attr, Attr(1, 15));  // hot letter A of Arithmetic
  }
}

TEST_F(Menus, UnknownKeysBeepAndChangeNothing) {
  RunUntilScriptEnds({Key::Char('x'), keys::F(3), Key::Char('7')});
  EXPECT_EQ(con().Bells(), 3);
  EXPECT_EQ(ctx().MenuChoice, 1);
}

// A console that runs an action just before the program reads a given key
// of the script, so a test can change the screen between two keys.
class ActingConsole : public platform::HeadlessConsole {
 public:
  int before_key = -1;
  std::function<void()> action;

 protected:
  platform::Key ReadKey() override {
    if (KeysRead() == before_key && action) action();
    return HeadlessConsole::ReadKey();
  }
};

TEST(MenuRedraw, EscInTheUtilitiesMenuRedrawsOnlyThePanels) {
  auto console = std::make_unique<ActingConsole>();
  ActingConsole* con = console.get();
  testing::World world({}, std::move(console));
  con->Keys({Key::Char('s'), keys::Esc});
  // Marks the screen after the first full redraw, before the first key.
  con->before_key = 0;
  con->action = [con] {
    con->PrintAt(24, 70, "marker");
    con->PrintAt(1, 60, "title");
  };
  EXPECT_THROW(MainMenu(world.ctx()), KeyScriptExhausted);
  EXPECT_EQ(world.ctx().MenuChoice, 4);
  EXPECT_EQ(con->GetCell(9, 3).attr, Attr(15, 12));
  EXPECT_EQ(con->TextAt(9, 17, 19), std::string(19, ' '));
  EXPECT_EQ(con->GetCell(9, 17).attr, Attr(14, 1));
  EXPECT_EQ(con->TextAt(24, 70, 6), "marker");
  EXPECT_EQ(con->TextAt(1, 60, 5), "title");
}

TEST(MenuRedraw, LeavingTheCalendarMenuRedrawsTheWholeScreen) {
  auto console = std::make_unique<ActingConsole>();
  ActingConsole* con = console.get();
  testing::World world({}, std::move(console));
  con->Keys({keys::Down, Key::Char('c'), keys::Esc});
  con->before_key = 0;
  con->action = [con] { con->PrintAt(24, 70, "marker"); };
  EXPECT_THROW(MainMenu(world.ctx()), KeyScriptExhausted);
  EXPECT_EQ(world.ctx().MenuChoice, 1);
  EXPECT_EQ(con->GetCell(3, 3).attr, Attr(15, 12));
  EXPECT_EQ(con->GetCell(5, 3).attr, Attr(4, 15));
  EXPECT_EQ(con->TextAt(24, 70, 6), std::string(6, ' '));
}

// Leaving the calendar arithmetic from its day count must not leave the Esc
// pending: the appointment session opened next waits at its date prompt.
TEST_F(Menus, AppointmentsOpenAfterTheArithmeticWasLeftAtTheDayCount) {
  con().Type("ca010192\r");
  con().Keys({keys::Esc, keys::Esc, Key::Char('a')});
  EXPECT_THROW(MainMenu(ctx()), KeyScriptExhausted);
  EXPECT_EQ(con().TextAt(1, 8, 12), "Appointments");
  EXPECT_EQ(con().TextAt(1, 38, 6), " Edit ");
  EXPECT_EQ(con().TextAt(4, 10, 6), "Date :");
}

TEST_F(Menus, AnImportRedrawsTheWholeMainMenuWithUtilitiesHighlighted) {
  // No Pelmimpt.ASC: the import shows its failure box; a key closes it.
  RunUntilScriptEnds({Key::Char('s'), Key::Char('i'), Key::Char('x')});
  EXPECT_EQ(ctx().MenuChoice, 4);
  EXPECT_EQ(ctx().LastKey, 0);
  EXPECT_TRUE(Highlighted(9, 3));
  EXPECT_EQ(con().TextAt(1, 4, 11), "ESC to Exit");
  EXPECT_EQ(con().TextAt(19, 17, 12), std::string(12, ' '));
}

TEST_F(Menus, DeleteAppointmentsOpensItsBoxAndEscReturnsToTheMenu) {
  RunUntilScriptEnds({Key::Char('s'), Key::Char('d'), keys::Esc});
  EXPECT_EQ(ctx().MenuChoice, 1);
  EXPECT_TRUE(Highlighted(9, 17));
  // The box is gone: its area is back in the screen colours.
  EXPECT_EQ(con().TextAt(10, 52, 19), std::string(19, ' '));
  EXPECT_EQ(con().GetCell(10, 52).attr, Attr(14, 1));
}

TEST_F(Menus, ReportsMenuEscBlanksItsAreaAndKeepsReportsHighlighted) {
  RunUntilScriptEnds({Key::Char('r'), keys::Esc});
  EXPECT_EQ(ctx().MenuChoice, 5);
  EXPECT_TRUE(Highlighted(11, 3));
  EXPECT_EQ(con().TextAt(13, 17, 13), std::string(13, ' '));
  EXPECT_EQ(con().GetCell(13, 17).attr, Attr(14, 1));
}

TEST_F(Menus, EscInTheMainMenuLeavesAClearedScreenInBrightWhiteOnBlack) {
  con().Keys({keys::Esc});
  MainMenu(ctx());
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(con().Line(r), "") << r;
  EXPECT_EQ(con().GetCell(12, 40).attr, Attr(15, 0));
  EXPECT_FALSE(con().CursorVisible());
}

// On a monochrome display the plain entries are black on bright white with
// their hot letters bright on black, and the highlighted entry stands out
// bright on black over its whole bar, its hot letter included, as the bar
// moves.
TEST_F(Menus, MonochromeHighlightStandsOutFromThePlainEntries) {
  ctx().AdapterType = "MDA";
  RunUntilScriptEnds({keys::Down});
  for (int c = 1; c <= 15; ++c) EXPECT_EQ(con().GetCell(5, c).attr, Attr(15, 0)) << c;
  for (int row : {3, 7}) {
    EXPECT_EQ(con().GetCell(row, 2).attr, Attr(15, 0)) << row;  // the hot letter
    for (int c = 3; c <= 15; ++c) EXPECT_EQ(con().GetCell(row, c).attr, Attr(0, 15)) << row << " " << c;
  }
}

// Every entry of every menu, by its hot key and by Enter on the highlight,
// reaches its own screen: the script runs out inside that screen, which is
// told by a text found on one row of it. Dump Names shows no screen of its
// own; it prints at once, so it is told by the printer file.
struct MenuPath {
  int main_entry;  // 1-5
  int sub_entry;   // 0, or the entry of the sub-menu the main entry opens
  const char* hot_keys;
  int row;
  const char* text;
};

const MenuPath kMenuPaths[] = {
    {1, 0, "c", 3, "Project - a - Month"},
    {2, 0, "a", 4, "Date :"},
    {3, 0, "n", 2, "Name Line 1 :"},
    {4, 0, "s", 9, "Delete Appointments"},
    {5, 0, "r", 11, "Appointments"},
    {1, 1, "cp", 9, "Month and Year"},
    {1, 2, "cd", 12, "First Date"},
    {1, 3, "ca", 12, "Base Date -"},
    {4, 1, "sd", 10, "Select APPOINTMENTS"},
    {4, 2, "sn", 10, "Delete Names by Group"},
    {4, 3, "sa", 10, "Archive Names"},
    {4, 4, "sr", 10, "Retrieve Names"},
    {4, 5, "se", 10, "to Export NAMES"},
    {4, 6, "si", 12, "P E L M file import FAILED !"},
    {4, 7, "sm", 10, "for Mail Merge"},
    {5, 1, "ra", 11, "Print APPIONTMENTS"},
    {5, 2, "rr", 12, "for Rolodex Cards"},
    {5, 3, "rm", 12, "Mailing Labels"},
    {5, 4, "rl", 12, "Alpha Listing"},
    {5, 5, "rd", 0, nullptr},
};

// Down to an entry, then Enter.
void ChooseByEnter(platform::HeadlessConsole& con, int entry) {
  for (int i = 1; i < entry; ++i) con.Keys({keys::Down});
  con.Keys({keys::Enter});
}

TEST(MenuEntries, EachEntryReachesItsScreenByHotKeyAndByEnter) {
  for (const MenuPath& path : kMenuPaths) {
    for (bool by_enter : {false, true}) {
      testing::World world;
      if (by_enter) {
        ChooseByEnter(world.con(), path.main_entry);
        if (path.sub_entry != 0) ChooseByEnter(world.con(), path.sub_entry);
      } else {
        world.con().Type(path.hot_keys);
      }
      EXPECT_THROW(MainMenu(world.ctx()), KeyScriptExhausted);
      const std::string how = std::string(path.hot_keys) + (by_enter ? " by Enter" : " by hot key");
      if (path.text != nullptr) {
        EXPECT_NE(world.con().Line(path.row).find(path.text), std::string::npos) << how << "\n"
                                                                                  << world.Screen();
      } else {
        EXPECT_TRUE(std::filesystem::exists(world.dir() / "LPT1.PRN")) << how << "\n" << world.Screen();
      }
    }
  }
}

}  // namespace
}  // namespace pelm
