// The date calculators on the headless console: a key script in, the box
// read back while the calculator waits for the key after its result (the
// script runs out there), or after it has been left.
#include "dates/calculators.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bare_context.h"
#include "platform/keys.h"
#include "shell/screen.h"

namespace pelm {
namespace {

namespace keys = platform::keys;
using platform::Attr;
using platform::Key;
using platform::KeyScriptExhausted;
using testing::BareContext;

// Fills the screen with a marker, as the calendar menu screen would be.
void FillScreen(BareContext& w) {
  // Red on white differs from the yellow on blue of a cleared box, so a check of text and
  // attribute together tells a cleared cell from one that was never touched.
  SetColour(w.ctx, 4, 15);
  for (int row = 1; row <= 24; ++row) PrintAt(w.ctx, row, 1, std::string(80, 'M'));
}

// The box is gone: rows 10-20, columns 28-79 blank in (14, 1); column 80
// and the rows around it untouched.
void ExpectBoxCleared(BareContext& w, const std::string& why) {
  for (int row = 10; row <= 20; ++row) {
    // The 54 columns from 27 take in one marker on each side: column 27, then the 52 blanks of
    // columns 28 to 79, then column 80. A box cleared one column too wide or too narrow fails
    // here.
    EXPECT_EQ(w.con.TextAt(row, 27, 54), "M" + std::string(52, ' ') + "M") << why << " row " << row;
    EXPECT_EQ(w.con.GetCell(row, 50).attr, Attr(14, 1)) << why;
  }
  EXPECT_EQ(w.con.TextAt(21, 28, 52), std::string(52, 'M')) << why;
}

// Reads part of a row and drops its trailing blanks, so a test can compare a message without
// counting the padding after it. On a blank stretch find_last_not_of gives npos, npos + 1 wraps to
// 0, and the erase leaves the empty string that tests expect of an empty result row.
std::string Trimmed(BareContext& w, int row, int col, int length) {
  std::string s = w.con.TextAt(row, col, length);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// --- Days between two dates -----------------------------------------------

TEST(DaysBetween, BoxHoldsItsTextsAndClearsTheMenuArea) {
  BareContext w;
  FillScreen(w);
  // With no keys typed, the calculator draws its box and throws at its first read, which leaves
  // the freshly drawn screen for the checks below.
  EXPECT_THROW(DaysBetween(w.ctx), KeyScriptExhausted);
  // The menu area is columns 40 to 74 of rows 5 to 8. Each read begins at column 39 and ends at
  // column 75 to prove that the markers beside it survive, and row 9 is checked for the same
  // reason.
  for (int row = 5; row <= 8; ++row) EXPECT_EQ(w.con.TextAt(row, 39, 37), "M" + std::string(35, ' ') + "M") << row;
  EXPECT_EQ(w.con.GetCell(5, 40).attr, Attr(14, 1));
  EXPECT_EQ(w.con.TextAt(9, 40, 35), std::string(35, 'M'));
  EXPECT_EQ(w.con.TextAt(10, 27, 54), "M" + std::string(52, '\xB1') + "M");
  EXPECT_EQ(w.con.TextAt(20, 28, 52), std::string(52, '\xB1'));
  // 177 is 0xB1, the shading character of the box in code page 437. This reads it as a cell's
  // code, where the lines above read it as text.
  EXPECT_EQ(w.con.GetCell(15, 79).ch, 177);
  EXPECT_EQ(w.con.GetCell(15, 79).attr, Attr(9, 15));
  struct Text { int row, col; const char* text; int fg; };
  for (auto [row, col, text, fg] : {Text{11, 67, "ALT+H = Help", 4}, Text{12, 30, "First Date", 9},
                                    Text{14, 30, "Second Date", 9},
                                    Text{18, 30, "ESC, F1 - Exit, F2 - Start Over", 9}}) {
    EXPECT_EQ(w.con.TextAt(row, col, int(std::string(text).size())), text);
    EXPECT_EQ(w.con.GetCell(row, col).attr, Attr(fg, 15)) << text;
  }
}

// Two dates as typed and the sentence expected for them. A six-digit date has a two-digit year and
// an eight-digit one a full year, so "010192" and "01011992" are the same day.
struct BetweenCase {
  const char* first;
  const char* second;
  const char* result;  // row 16
};

// The count carries no sign, so swapping the dates changes nothing. It is padded to two places,
// hence two blanks before 5 but one before 100, and takes a comma from 1,000 on. Zero and one day
// have sentences of their own. The longest span, 1 January 1980 to 31 December 2100, is 121 years
// of 365 days plus 30 leap days (2100 has none), less one: 44,194.
TEST(DaysBetween, CountsTheDaysEitherWayRound) {
  const BetweenCase cases[] = {
      {"010180", "12312100", "There are 44,194 days between the two dates."},
      {"12312100", "010180", "There are 44,194 days between the two dates."},
      {"01011992", "010192", "Same Date."},
      {"010192", "010292", "There is 1 day between the two dates."},
      {"010192", "010692", "There are  5 days between the two dates."},
      {"010692", "010192", "There are  5 days between the two dates."},
      {"010192", "04101992", "There are 100 days between the two dates."},
      {"010180", "09271982", "There are 1,000 days between the two dates."},
      {"010180", "05182007", "There are 9,999 days between the two dates."},
      {"010180", "05192007", "There are 10,000 days between the two dates."},
      {"1-1-92", "1-3-92", "There are  2 days between the two dates."},
  };
  for (const BetweenCase& c : cases) {
    // A fresh context for each case, since the exception ends the calculator in the middle of its
    // wait and the typed keys are used up.
    BareContext w;
    w.con.Type(std::string(c.first) + "\r" + c.second + "\r");
    EXPECT_THROW(DaysBetween(w.ctx), KeyScriptExhausted);
    EXPECT_EQ(Trimmed(w, 16, 30, 49), c.result) << c.first << " " << c.second << "\n" << w.con.Screen();
    EXPECT_EQ(w.con.GetCell(16, 30).attr, Attr(4, 15));
    EXPECT_EQ(w.con.Bells(), 0);
  }
}

TEST(DaysBetween, ShowsBothDatesInTheLongForm) {
  BareContext w;
  w.con.Type("010180\r12312100\r");
  EXPECT_THROW(DaysBetween(w.ctx), KeyScriptExhausted);
  // The long form is written from column 30, over the label and the typed digits. Thirty columns
  // are compared so that leftovers of either would show.
  EXPECT_EQ(w.con.TextAt(12, 30, 30), "Tuesday, Jan  1,  1980        ");
  EXPECT_EQ(w.con.TextAt(14, 30, 30), "Friday, Dec  31,  2100        ");
  for (int row : {12, 14}) {
    EXPECT_EQ(w.con.GetCell(row, 30).attr, Attr(4, 15));
    EXPECT_EQ(w.con.GetCell(row, 59).attr, Attr(9, 15));  // the blanked rest of the line
  }
}

// Both echoes begin at column 44 and differ only in colour. Each script stops in the middle of a
// field, because an accepted date is replaced by its long form and its echo could no longer be
// seen.
TEST(DaysBetween, FirstEchoIsRedAndSecondInTheBoxColours) {
  BareContext w;
  w.con.Type("010180\r0102");
  EXPECT_THROW(DaysBetween(w.ctx), KeyScriptExhausted);
  EXPECT_EQ(w.con.TextAt(14, 44, 4), "0102");
  EXPECT_EQ(w.con.GetCell(14, 44).attr, Attr(9, 15));

  BareContext first;
  first.con.Type("0101");
  EXPECT_THROW(DaysBetween(first.ctx), KeyScriptExhausted);
  EXPECT_EQ(first.con.TextAt(12, 44, 4), "0101");
  EXPECT_EQ(first.con.GetCell(12, 44).attr, Attr(4, 15));
}

// A rejected date beeps and the same field is read again, its echo left
// standing under the next entry.
TEST(DaysBetween, RejectedDatesBeepAndAreReadAgain) {
  BareContext w;
  // 32 January does not exist, and "0101" has no year. Below, 31 December 2101 lies past the last
  // year allowed and 1993 has no 29 February. That makes four bells, and the result of 1 day shows
  // that only the accepted dates were used.
  w.con.Type("013280\r0101\r010180\r");      // first date: two rejected, then accepted
  w.con.Type("12312101\r022993\r010280\r");  // second date: the same
  EXPECT_THROW(DaysBetween(w.ctx), KeyScriptExhausted);
  EXPECT_EQ(w.con.Bells(), 4);
  EXPECT_EQ(Trimmed(w, 16, 30, 49), "There is 1 day between the two dates.");

  BareContext echo;
  echo.con.Type("12312101\r0101");
  EXPECT_THROW(DaysBetween(echo.ctx), KeyScriptExhausted);
  // "0101" is typed over the first four characters of the refused "12312101", whose last four,
  // "2101", still stand behind it.
  EXPECT_EQ(echo.con.TextAt(12, 44, 8), "01012101");
}

TEST(DaysBetween, F2StartsTheFieldOver) {
  BareContext w;
  w.con.Type("0101");
  w.con.Key(keys::F(2));
  EXPECT_THROW(DaysBetween(w.ctx), KeyScriptExhausted);
  EXPECT_EQ(w.con.TextAt(12, 30, 25), "First Date" + std::string(15, ' '));
  // The echo was red, so the box colours here show that F2 rewrote the cells, blanks included.
  EXPECT_EQ(w.con.GetCell(12, 44).attr, Attr(9, 15));

  BareContext second;
  second.con.Type("010180\r123121009");
  second.con.Key(keys::F(2));
  second.con.Type("0102\r");
  EXPECT_THROW(DaysBetween(second.ctx), KeyScriptExhausted);
  // F2 blanks 8 columns, which covers every echo: a ninth digit is refused.
  EXPECT_EQ(Trimmed(second, 16, 30, 49), "");
  EXPECT_EQ(second.con.TextAt(14, 44, 9), "0102     ");
  EXPECT_EQ(second.con.Bells(), 2);  // the ninth digit, then "0102" is no date
}

// F1 has the extended key code 59, and the semicolon is character 59, so after a result both
// leave. The semicolon is tried only there, where a single key is awaited and not a field.
TEST(DaysBetween, LeavesOnEscF1OrAKeyWithCode59) {
  struct Case { const char* name; const char* typed; Key last; };
  const Case cases[] = {
      {"Esc at the first date", "01", keys::Esc},
      {"F1 at the first date", "", keys::F(1)},
      {"Esc at the second date", "010180\r01", keys::Esc},
      {"F1 at the second date", "010180\r", keys::F(1)},
      {"Esc after the result", "010180\r010280\r", keys::Esc},
      {"F1 after the result", "010180\r010280\r", keys::F(1)},
      {"; after the result", "010180\r010280\r", Key::Char(';')},
  };
  for (const Case& c : cases) {
    BareContext w;
    FillScreen(w);
    w.con.Type(c.typed);
    w.con.Key(c.last);
    // This call has to return by itself. If the last key did not end the calculator, it would read
    // on, and the exhausted script would fail the test with an exception.
    DaysBetween(w.ctx);
    ExpectBoxCleared(w, c.name);
    EXPECT_EQ(w.con.Foreground(), 14) << c.name;
    EXPECT_EQ(w.con.Background(), 1) << c.name;
  }
}

TEST(DaysBetween, AnyOtherKeyAfterAResultStartsANewCalculation) {
  // The colon is character 58, right beside the 59 that leaves, so it guards the comparison
  // against being too wide. F2 starts over here just as it does within a field.
  for (Key next : {keys::Enter, Key::Char('x'), keys::F(2), Key::Char(':')}) {
    BareContext w;
    w.con.Type("010180\r010280\r");
    w.con.Key(next);
    EXPECT_THROW(DaysBetween(w.ctx), KeyScriptExhausted);
    EXPECT_EQ(Trimmed(w, 12, 30, 49), "First Date") << platform::KeyName(next);
    EXPECT_EQ(Trimmed(w, 14, 30, 49), "Second Date");
    EXPECT_EQ(Trimmed(w, 16, 30, 49), "");
  }
}

// --- Calendar arithmetic --------------------------------------------------

TEST(CalendarArithmetic, BoxHoldsItsTexts) {
  BareContext w;
  FillScreen(w);
  EXPECT_THROW(CalendarArithmetic(w.ctx), KeyScriptExhausted);
  EXPECT_EQ(w.con.TextAt(10, 27, 54), "M" + std::string(52, '\xB1') + "M");
  struct Text { int row, col; const char* text; int fg; };
  for (auto [row, col, text, fg] : {Text{11, 67, "ALT+H = Help", 4}, Text{12, 30, "Base Date - ", 9},
                                    Text{14, 30, "Number of Days - ", 9},
                                    Text{18, 30, "ESC, F1 - Exit, F2 - Start Over", 9}}) {
    EXPECT_EQ(w.con.TextAt(row, col, int(std::string(text).size())), text);
    EXPECT_EQ(w.con.GetCell(row, col).attr, Attr(fg, 15)) << text;
  }
}

// A base date and a day count as typed, with the two rows that replace them. Below the base date
// they read as one sentence, such as "plus  5 days is" and then "Monday, Jan  6,  1992".
struct ArithmeticCase {
  const char* base;
  const char* days;
  const char* line14;
  const char* line16;
};

// A minus before or after the number subtracts, and the count is then shown in parentheses without
// its sign. Text that is no number, or no text, counts as 0, and "-0" reads as plus. Halves go to
// the even neighbour: 2.5 adds 2 days and 3.5 adds 4. 9,999 is the largest count taken in either
// direction.
TEST(CalendarArithmetic, AddsOrSubtractsTheDays) {
  const ArithmeticCase cases[] = {
      {"010192", "30-", "less ( 30 ) days is", "Monday, Dec  2,  1991"},
      {"010192", "-30", "less ( 30 ) days is", "Monday, Dec  2,  1991"},
      {"010192", "5", "plus  5 days is", "Monday, Jan  6,  1992"},
      {"010192", "abc", "plus  0 days is", "Wedensday, Jan  1,  1992"},
      {"010192", "", "plus  0 days is", "Wedensday, Jan  1,  1992"},
      {"010192", "2.5", "plus  2 days is", "Friday, Jan  3,  1992"},
      {"010192", "3.5", "plus  4 days is", "Sunday, Jan  5,  1992"},
      {"010192", "100", "plus 100 days is", "Friday, Apr  10,  1992"},
      {"010192", "-100", "less ( 100 ) days is", "Monday, Sep  23,  1991"},
      {"010192", "1000", "plus 1,000 days is", "Tuesday, Sep  27,  1994"},
      {"010192", "1000-", "less ( 1,000 ) days is", "Thursday, Apr  6,  1989"},
      {"010192", "9999", "plus 9,999 days is", "Saturday, May  18,  2019"},
      {"12312100", "-9999", "less ( 9,999 ) days is", "Tuesday, Aug  15,  2073"},
      {"010180", "0", "plus  0 days is", "Tuesday, Jan  1,  1980"},
      {"12312100", "-0", "plus  0 days is", "Friday, Dec  31,  2100"},
  };
  for (const ArithmeticCase& c : cases) {
    BareContext w;
    w.con.Type(std::string(c.base) + "\r" + c.days + "\r");
    EXPECT_THROW(CalendarArithmetic(w.ctx), KeyScriptExhausted);
    SCOPED_TRACE(std::string(c.base) + " " + c.days + "\n" + w.con.Screen());
    EXPECT_EQ(Trimmed(w, 14, 30, 49), c.line14);
    EXPECT_EQ(Trimmed(w, 16, 30, 49), c.line16);
    EXPECT_EQ(w.con.GetCell(14, 30).attr, Attr(4, 15));
    EXPECT_EQ(w.con.GetCell(16, 30).attr, Attr(4, 15));
    EXPECT_EQ(w.con.GetCell(14, 64).attr, Attr(9, 15));  // the blanked rest of the line
    EXPECT_EQ(w.con.Bells(), 0);
    // The cursor is hidden while the calculator waits for the key after its result.
    EXPECT_FALSE(w.con.CursorVisible());
  }
}

TEST(CalendarArithmetic, ShowsTheBaseDateInTheLongForm) {
  BareContext w;
  w.con.Type("01011992\r");
  EXPECT_THROW(CalendarArithmetic(w.ctx), KeyScriptExhausted);
  EXPECT_EQ(w.con.TextAt(12, 30, 25), "Wedensday, Jan  1,  1992 ");
  EXPECT_EQ(w.con.GetCell(12, 30).attr, Attr(4, 15));
}

// A day count of five digits, or one that leads outside 1980-2100, beeps
// and the number of days is asked again; the base date stays.
TEST(CalendarArithmetic, RefusesCountsOutsideItsLimits) {
  // The bells expected for the refused count, then a valid count to type in its place and the
  // weekday that the new result begins with.
  struct Case { const char* base; const char* days; int bells; const char* then; const char* line16; };
  // The first two cases step one day outside the calendar, to 31 December 1979 and 1 January 2101.
  // In the six-character cases the first bell is for the overflow and the second for the refusal,
  // which rests on all six characters: cut to five, "-10000" would be an acceptable -1000 and
  // "9999.5" an acceptable 9999.
  const Case cases[] = {
      {"010180", "-1", 1, "1", "Wedensday"},
      {"12312100", "1", 1, "-1", "Thursday"},
      {"01012050", "10000", 1, "1", "Sunday"},
      // Six characters overflow the 5-character field: the editor beeps too.
      {"01012050", "-10000", 2, "-1", "Friday"},
      {"01012050", "10000-", 2, "0", "Saturday"},
      {"01012050", "9999.5", 2, "0", "Saturday"},  // rounds to 10000
  };
  for (const Case& c : cases) {
    BareContext w;
    w.con.Type(std::string(c.base) + "\r" + c.days + "\r");
    EXPECT_THROW(CalendarArithmetic(w.ctx), KeyScriptExhausted);
    SCOPED_TRACE(std::string(c.base) + " " + c.days + "\n" + w.con.Screen());
    EXPECT_EQ(w.con.Bells(), c.bells);
    EXPECT_EQ(Trimmed(w, 14, 30, 18), "Number of Days -");
    // Six columns are read, one more than the field holds, so that nothing of an overflowing entry
    // may remain.
    EXPECT_EQ(w.con.TextAt(14, 48, 6), std::string(6, ' ')) << "the refused count is blanked";
    EXPECT_EQ(Trimmed(w, 16, 30, 49), "");

    // The same keys run again with a valid count added. No base date is typed a second time, so a
    // right weekday proves the first was kept: 1 January 2050 is a Saturday, and a count of 1
    // gives Sunday.
    BareContext again;
    again.con.Type(std::string(c.base) + "\r" + c.days + "\r" + c.then + "\r");
    EXPECT_THROW(CalendarArithmetic(again.ctx), KeyScriptExhausted);
    EXPECT_EQ(Trimmed(again, 16, 30, 49).substr(0, std::string(c.line16).size()), c.line16);
  }
}

// The count typed after a refused one is all the field shows.
TEST(CalendarArithmetic, ACountTypedAgainIsShownAlone) {
  BareContext w;
  w.con.Type("01012050\r50000\r5");
  EXPECT_THROW(CalendarArithmetic(w.ctx), KeyScriptExhausted);
  // Unlike a refused date, whose echo stays under the next entry, a refused count is blanked
  // first. Otherwise "50000" would still show its last four digits behind the 5.
  EXPECT_EQ(w.con.TextAt(14, 48, 6), "5     ");
}

TEST(CalendarArithmetic, FunctionKeysWithoutAMeaningBeepInTheDayCount) {
  // Each of these keys costs one bell and leaves the field open and unchanged, so the 5 typed
  // after it is still read as 5.
  for (Key key : {keys::F(4), keys::F(5), keys::F(7), keys::Up, keys::Down, keys::AltV, keys::AltG}) {
    BareContext w;
    w.con.Type("010192\r");
    w.con.Key(key);
    w.con.Type("5\r");
    EXPECT_THROW(CalendarArithmetic(w.ctx), KeyScriptExhausted);
    EXPECT_EQ(w.con.Bells(), 1) << platform::KeyName(key);
    EXPECT_EQ(Trimmed(w, 14, 30, 49), "plus  5 days is") << platform::KeyName(key);
  }
}

TEST(CalendarArithmetic, F2StartsAFieldOver) {
  BareContext base;
  // Ten digits are more than the eight of a full date, and the blanks expected below reach well
  // past them.
  base.con.Type("0101921234");
  base.con.Key(keys::F(2));
  EXPECT_THROW(CalendarArithmetic(base.ctx), KeyScriptExhausted);
  EXPECT_EQ(base.con.TextAt(12, 45, 16), std::string(15, ' ') + " ");
  EXPECT_EQ(base.con.GetCell(12, 45).attr, Attr(9, 15));

  BareContext days;
  days.con.Type("010192\r123");
  days.con.Key(keys::F(2));
  days.con.Type("5\r");
  EXPECT_THROW(CalendarArithmetic(days.ctx), KeyScriptExhausted);
  // Had F2 kept the digits already typed, the count would be 1,235. It is no error either, so no
  // bell sounds.
  EXPECT_EQ(Trimmed(days, 14, 30, 49), "plus  5 days is");
  EXPECT_EQ(days.con.Bells(), 0);
}

TEST(CalendarArithmetic, RejectedBaseDatesBeepAndAreReadAgain) {
  BareContext w;
  // 30 February is refused even in the leap year 1980. The base date is then asked for again,
  // before any day count.
  w.con.Type("023080\r010180\r1\r");
  EXPECT_THROW(CalendarArithmetic(w.ctx), KeyScriptExhausted);
  EXPECT_EQ(w.con.Bells(), 1);
  EXPECT_EQ(Trimmed(w, 16, 30, 49), "Wedensday, Jan  2,  1980");
}

TEST(CalendarArithmetic, LeavesOnEscF1OrAKeyWithCode59) {
  struct Case { const char* name; const char* typed; Key last; };
  const Case cases[] = {
      {"Esc at the base date", "01", keys::Esc},
      {"F1 at the base date", "", keys::F(1)},
      {"Esc at the day count", "010180\r12", keys::Esc},
      {"F1 at the day count", "010180\r", keys::F(1)},
      {"Esc after the result", "010180\r5\r", keys::Esc},
      {"F1 after the result", "010180\r5\r", keys::F(1)},
      {"; after the result", "010180\r5\r", Key::Char(';')},
  };
  for (const Case& c : cases) {
    BareContext w;
    FillScreen(w);
    w.con.Type(c.typed);
    w.con.Key(c.last);
    CalendarArithmetic(w.ctx);
    ExpectBoxCleared(w, c.name);
    EXPECT_FALSE(w.con.CursorVisible()) << c.name;
    // The key has been acted on: a form opened next must not fall through.
    EXPECT_EQ(w.ctx.LastKey, 0) << c.name;
  }
}

TEST(CalendarArithmetic, AnyOtherKeyAfterAResultStartsANewCalculation) {
  BareContext w;
  w.con.Type("010180\r5\rx");
  EXPECT_THROW(CalendarArithmetic(w.ctx), KeyScriptExhausted);
  EXPECT_EQ(Trimmed(w, 12, 30, 49), "Base Date -");
  EXPECT_EQ(Trimmed(w, 14, 30, 49), "Number of Days -");
  EXPECT_EQ(Trimmed(w, 16, 30, 49), "");
}

// Both calculators read their dates in the user's date order and show
// them so; two-digit years reach to 2079 in every order.
TEST(CalculatorConventions, DatesAreTypedAndShownInTheDateOrder) {
  using platform::DateOrder;
  struct Case {
    DateOrder order;
    // Both days are 12 or less, so a date read in the wrong order would still be valid but
    // different: "040127" is 4 January by day and month but 1 April by month and day. The long
    // forms checked below would show the mistake.
    const char* first, *second;  // 4 January and 3 February 2027
    const char* shown_first, *shown_second;
    // The year 79 has to be read as 2079, as 1979 lies before the calendar begins, while the 80 of
    // the other tests is 1980.
    const char* base;  // 31 December 2079
    const char* result;  // the base date and 1 day less
  };
  const Case cases[] = {
      {DateOrder::kMdy, "010427", "02032027", "Monday, Jan  4,  2027", "Wedensday, Feb  3,  2027", "123179",
       "Saturday, Dec  30,  2079"},
      {DateOrder::kDmy, "040127", "03022027", "Monday,  4 Jan  2027", "Wedensday,  3 Feb  2027", "311279",
       "Saturday,  30 Dec  2079"},
      {DateOrder::kYmd, "270104", "20270203", "Monday,  2027 Jan  4", "Wedensday,  2027 Feb  3", "791231",
       "Saturday,  2079 Dec  30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    BareContext between;
    // The order is set in the context before the calculator starts, since it governs both how the
    // typed digits are read and how the long form is laid out.
    between.ctx.settings.date_order = c.order;
    between.con.Type(std::string(c.first) + "\r" + c.second + "\r");
    EXPECT_THROW(DaysBetween(between.ctx), KeyScriptExhausted);
    EXPECT_EQ(Trimmed(between, 12, 30, 30), c.shown_first);
    EXPECT_EQ(Trimmed(between, 14, 30, 30), c.shown_second);
    EXPECT_EQ(Trimmed(between, 16, 30, 49), "There are 30 days between the two dates.");
    EXPECT_EQ(between.con.Bells(), 0);

    BareContext arithmetic;
    arithmetic.ctx.settings.date_order = c.order;
    arithmetic.con.Type(std::string(c.base) + "\r-1\r");
    EXPECT_THROW(CalendarArithmetic(arithmetic.ctx), KeyScriptExhausted);
    EXPECT_EQ(Trimmed(arithmetic, 16, 30, 49), c.result);
    EXPECT_EQ(arithmetic.con.Bells(), 0);
  }
}

// Tests the conversion by itself, without a screen. Signs before and after the number cancel each
// other, so "-30-" is 30. Reading stops at the first character that does not fit, so "12ab" is 12,
// and a lone minus is 0.
TEST(CalendarArithmetic, DayCountRoundsHalvesToEvenAndTakesATrailingMinus) {
  struct Case { const char* text; long long n; };
  for (auto [text, n] : {Case{"5", 5}, Case{"30-", -30}, Case{"-30", -30}, Case{"-30-", 30}, Case{"+7", 7},
                         Case{"  7", 7}, Case{"abc", 0}, Case{"", 0}, Case{"-", 0}, Case{"0.5", 0},
                         Case{"1.5", 2}, Case{"2.5", 2}, Case{"3.5", 4}, Case{"2.6", 3}, Case{"2.4999", 2},
                         Case{"-2.5", -2}, Case{"-3.5", -4}, Case{"2.5-", -2}, Case{"12ab", 12},
                         Case{"9999.5", 10000}, Case{".5", 0}}) {
    // No limit is applied at this stage: "9999.5" comes back as 10000, and it is the calculator
    // that refuses it.
    EXPECT_EQ(DayCountOf(text), n) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace pelm
