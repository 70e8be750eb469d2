// ALT+H in the calendar tools: the help box of the tool's own key over the
// tool, and afterwards the same field read again. Needs the shipped
// Manager.MDB, which the test world provides.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dates/calculators.h"
#include "dates/month_calendar.h"
#include "model/dates.h"
#include "platform/keys.h"
#include "shell/help.h"
#include "store/records.h"
#include "store/schema.h"
#include "support/world.h"

namespace pelm {
namespace {

namespace keys = platform::keys;
using platform::KeyScriptExhausted;
using testing::World;

std::vector<platform::Cell> Cells(const platform::HeadlessConsole& con) {
  std::vector<platform::Cell> cells;
  for (int row = 1; row <= platform::kRows; ++row)
    for (int col = 1; col <= platform::kCols; ++col) cells.push_back(con.GetCell(row, col));
  return cells;
}

struct HelpCase {
  const char* name;
  std::function<void(Context&)> tool;
  const char* before;     // typed before ALT+H, ending in the field that asks for help
  const char* help_key;   // the help the tool must show there
  const char* after;      // typed once the help box is closed
  int row, col;           // where the outcome shows
  const char* outcome;
};

const HelpCase kCases[] = {
    {"month prompt", ProjectMonth, "12", "CALC1", "0292\r", 2, 35, " Feb,  1992 "},
    {"first date", DaysBetween, "01", "CALD1", "010192\r010292\r", 16, 30, "There is 1 day"},
    {"second date", DaysBetween, "010192\r01", "CALD1", "010292\r", 16, 30, "There is 1 day"},
    {"base date", CalendarArithmetic, "01", "CALM1", "010192\r5\r", 14, 30, "plus  5 days is"},
    {"number of days", CalendarArithmetic, "010192\r1", "CALM1", "5\r", 14, 30, "plus  5 days is"},
};

// The help box over the tool is exactly what ShowHelp draws for the tool's
// key over the same field.
TEST(DateToolsHelp, ShowsTheToolsOwnHelpKey) {
  for (const HelpCase& c : kCases) {
    World asked;
    asked.con().Type(c.before).Key(keys::AltH);
    EXPECT_THROW(c.tool(asked.ctx()), KeyScriptExhausted) << c.name;

    World expected;
    expected.con().Type(c.before);
    EXPECT_THROW(c.tool(expected.ctx()), KeyScriptExhausted) << c.name;
    EXPECT_THROW(ShowHelp(expected.ctx(), c.help_key), KeyScriptExhausted) << c.name;

    EXPECT_EQ(asked.Screen(), expected.Screen()) << c.name;
    EXPECT_TRUE(Cells(asked.con()) == Cells(expected.con())) << c.name << ": colours differ";
    EXPECT_NE(asked.Screen().find("Press any key to continue"), std::string::npos) << c.name;
  }
}

// After the help box the field is read again from an empty entry: what was
// typed before ALT+H does not count.
TEST(DateToolsHelp, TheSameFieldIsReadAgainAfterTheHelp) {
  for (const HelpCase& c : kCases) {
    World w;
    w.con().Type(c.before).Key(keys::AltH).Key(keys::Space).Type(c.after);
    EXPECT_THROW(c.tool(w.ctx()), KeyScriptExhausted) << c.name;
    const std::string outcome(c.outcome);
    EXPECT_EQ(w.con().TextAt(c.row, c.col, int(outcome.size())), outcome) << c.name << "\n" << w.Screen();
    EXPECT_EQ(w.con().Bells(), 0) << c.name;
  }
}

// The month prompt's old echo stays after the help until F2 clears it.
TEST(DateToolsHelp, MonthPromptKeepsTheOldEchoAfterTheHelp) {
  World w;
  w.con().Type("1234").Key(keys::AltH).Key(keys::Space).Type("05");
  EXPECT_THROW(ProjectMonth(w.ctx()), KeyScriptExhausted);
  EXPECT_EQ(w.con().TextAt(9, 65, 4), "0534");
}

// Every date that the help of a date field gives as an example (a run of
// six or eight digits and dashes) is one that the field accepts.
TEST(DateToolsHelp, TheExampleDatesOfTheHelpTextsAreAccepted) {
  World w;
  for (const char* key : {"APPT1", "APPT7", "CALD1", "CALM1"}) {
    w.ctx().isam.SeekEqual(store::kMessagesChannel, {engine::Value(std::string(key))});
    ASSERT_FALSE(w.ctx().isam.AtEnd(store::kMessagesChannel)) << key;
    store::MessageRecord m;
    store::Retrieve(w.ctx().isam, store::kMessagesChannel, m);
    std::string token;
    for (char c : m.TXT + " ") {
      if ((c >= '0' && c <= '9') || c == '-') {
        token += c;
        continue;
      }
      if (token.size() == 6 || token.size() == 8) {
        EXPECT_TRUE(ParseDate(token)) << key << ": " << token;
      }
      token.clear();
    }
  }
}

}  // namespace
}  // namespace pelm
