// The date rules: checking and converting typed dates, day numbers back to
// dates and long date texts, today, and the digit reader.
#include "model/dates.h"

#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dates/date_fields.h"
#include "support/bare_context.h"
#include "platform/keys.h"
#include "shell/screen.h"

namespace pelm {
namespace {

namespace keys = platform::keys;
using platform::Attr;
using testing::BareContext;

// The century years carry the weight here: 1900 and 2100 divide by 100 but not by 400, so they are
// common years, while 2000 divides by 400 and is a leap year. MonthLength must agree, giving
// February 29 days in 2000 and 28 in 2100.
TEST(DateModel, LeapYearsFollowTheGregorianRule) {
  struct Case { int year; bool leap; };
  for (auto [year, leap] : {Case{1980, true}, Case{1981, false}, Case{1992, true}, Case{1900, false},
                            Case{2000, true}, Case{2096, true}, Case{2100, false}}) {
    EXPECT_EQ(IsLeapYear(year), leap) << year;
  }
  EXPECT_EQ(MonthLength(2, 2000), 29);
  EXPECT_EQ(MonthLength(2, 2100), 28);
  EXPECT_EQ(MonthLength(4, 1992), 30);
  // A month outside 1-12 has length 0 instead of being an error, so no day from 1 up fits into it.
  EXPECT_EQ(MonthLength(0, 1992), 0);
  EXPECT_EQ(MonthLength(13, 1992), 0);
}

TEST(DateModel, ParseDateChecksLengthYearMonthAndDay) {
  struct Case { const char* text; bool valid; const char* why; };
  // The fields sit at fixed positions: six characters split 2-2-2 and eight split 2-2-4, so
  // "1-4-92" is month "1-", day "4-", year "92". Month and day must pass a comparison as text and
  // also have a usable value. As text "3-" is below "31" because '-' sorts before '1', while "4-"
  // is above it. "0A" passes the text comparison, since it lies between "01" and "12", but its
  // value is 0, so it is rejected.
  const Case cases[] = {
      {"022992", true, "29 February of the leap year 1992"},
      {"02291992", true, "the same with a four-digit year"},
      {"022993", false, "1993 is no leap year"},
      {"02292000", true, "2000 is a leap year (divisible by 400)"},
      {"02292100", false, "2100 is no leap year"},
      {"02291900", false, "four-digit years begin at 1980"},
      {"010180", true, "the first day"},
      {"010179", true, "two-digit years below 80 are 2000-2079"},
      {"123199", true, "the last day a two-digit year reaches"},
      {"12312100", true, "the last day"},
      {"01012101", false, "four-digit years end at 2100"},
      {"12311979", false, "the day before the first"},
      {"0101", false, "length 4"},
      {"0101920", false, "length 7"},
      {"", false, "empty"},
      {"130192", false, "month 13"},
      {"003192", false, "month 00"},
      {"010092", false, "day 00"},
      {"013192", true, "January has 31 days"},
      {"043192", false, "April has 30 days"},
      {"043092", true, "30 April"},
      {"093192", false, "September has 30 days"},
      {"113192", false, "November has 30 days"},
      {"123192", true, "December has 31 days"},
      {"1-1-92", true, "one-digit month and day ended by a dash"},
      {"1-1-1992", true, "the same with a four-digit year"},
      {"1-3-92", true, "day \"3-\" is below \"31\" as a text"},
      {"1-4-92", false, "day \"4-\" is above \"31\" as a text"},
      {"9-1-92", false, "month \"9-\" is above \"12\" as a text"},
      {"01+192", false, "day \"+1\" is below \"01\" as a text"},
      {"0101A0", false, "the year's value is read up to the first non-digit"},
      {"ABCDEF", false, "letters"},
      {"0A1592", false, "a month text between \"01\" and \"12\" whose value is 0"},
      {"010A92", false, "a day text of at least \"01\" whose value is 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDate(c.text), c.valid) << '"' << c.text << "\": " << c.why;
}

// Every two-digit year names a year of the calendar: 80-99 the years
// 1980-1999 as before, 00-79 the years 2000-2079.
TEST(DateModel, TwoDigitYearsBelow80AreTheYears2000To2079) {
  // DateParts lists day, month, year, whereas SerialOf takes year, month, day: {31, 12, 2079} and
  // SerialOf(2079, 12, 31) are the same date.
  struct Case { const char* text; DateParts parts; };
  const Case cases[] = {
      {"010180", {1, 1, 1980}},   {"123199", {31, 12, 1999}}, {"010100", {1, 1, 2000}},
      {"123179", {31, 12, 2079}}, {"010427", {4, 1, 2027}},   {"022900", {29, 2, 2000}},
  };
  for (const Case& c : cases) {
    // ASSERT ends the test here on a rejected text, so DateToParts is only given dates that
    // ParseDate has accepted.
    ASSERT_TRUE(ParseDate(c.text)) << c.text;
    const DateParts p = DateToParts(c.text);
    EXPECT_EQ(p.day, c.parts.day) << c.text;
    EXPECT_EQ(p.month, c.parts.month) << c.text;
    EXPECT_EQ(p.year, c.parts.year) << c.text;
  }
  EXPECT_EQ(DateToSerial("123179"), SerialOf(2079, 12, 31));
  EXPECT_FALSE(ParseDate("022979")) << "2079 is no leap year";
  // This text has the right length of six, so it is the year field "9-" that gets it rejected.
  EXPECT_FALSE(ParseDate("01019-")) << "a two-digit year is two digits";
  // The four values pin both sides of the split: 79 and below add 2000, 80 and above add 1900.
  EXPECT_EQ(FullYear(0), 2000);
  EXPECT_EQ(FullYear(79), 2079);
  EXPECT_EQ(FullYear(80), 1980);
  EXPECT_EQ(FullYear(99), 1999);
}

// Each order reads the fields by position: day first for dmy, the year
// first (two or four digits) for ymd; the checks are those of mdy.
TEST(DateModel, EachDateOrderReadsItsFieldsByPosition) {
  using platform::DateOrder;
  struct Case { DateOrder order; const char* text; bool valid; DateParts parts; };
  // The same digits can change validity with the order: "13012027" has month 13 in mdy but is 13
  // January in dmy. In ymd the length decides the width of the leading year, so "20270104" and
  // "270104" both give 4 January 2027. Rejected rows leave the parts empty, as the loop moves on
  // before comparing them.
  const Case cases[] = {
      {DateOrder::kMdy, "01042027", true, {4, 1, 2027}},
      {DateOrder::kMdy, "13012027", false, {}},  // month 13
      {DateOrder::kDmy, "04012027", true, {4, 1, 2027}},
      {DateOrder::kDmy, "040127", true, {4, 1, 2027}},
      {DateOrder::kDmy, "13012027", true, {13, 1, 2027}},
      {DateOrder::kDmy, "01132027", false, {}},  // month 13
      {DateOrder::kDmy, "31042027", false, {}},  // April has 30 days
      {DateOrder::kDmy, "29022000", true, {29, 2, 2000}},
      {DateOrder::kDmy, "1-1-92", true, {1, 1, 1992}},
      {DateOrder::kDmy, "311299", true, {31, 12, 1999}},
      {DateOrder::kYmd, "20270104", true, {4, 1, 2027}},
      {DateOrder::kYmd, "270104", true, {4, 1, 2027}},
      {DateOrder::kYmd, "990101", true, {1, 1, 1999}},
      {DateOrder::kYmd, "21010101", false, {}},  // 2101
      {DateOrder::kYmd, "20271301", false, {}},  // month 13
      {DateOrder::kYmd, "20270230", false, {}},  // 30 February
      {DateOrder::kYmd, "0104", false, {}},      // length 4
  };
  for (const Case& c : cases) {
    platform::Conventions conventions;
    conventions.date_order = c.order;
    // The order goes into the message because a text such as "13012027" appears under more than
    // one order.
    const std::string name = std::string(c.text) + " in order " + std::to_string(int(c.order));
    ASSERT_EQ(ParseDate(c.text, conventions), c.valid) << name;
    if (!c.valid) continue;
    const DateParts p = DateToParts(c.text, conventions);
    EXPECT_EQ(p.day, c.parts.day) << name;
    EXPECT_EQ(p.month, c.parts.month) << name;
    EXPECT_EQ(p.year, c.parts.year) << name;
    // Converting the text directly must give the same number as going through its parts, so the
    // two routes cannot drift apart.
    EXPECT_EQ(DateToSerial(c.text, conventions), SerialOf(p)) << name;
  }
}

// The date texts in each order: the fields move, each keeping its width
// (a 14-character list date stays 14 characters).
TEST(DateModel, DateTextsFollowTheDateOrder) {
  using platform::DateOrder;
  struct Case { DateOrder order; const char* long_text; const char* list; const char* full; };
  // The one-digit day makes the padding visible. Each list text has 14 characters, with blanks at
  // the ends where an order has no comma to fill the place. In the full text the "th" stays
  // attached to the day wherever the day moves.
  const Case cases[] = {
      {DateOrder::kMdy, "Monday, Jan  4,  2027", "Jan   4,  2027", "Monday, Jan 4th,  2027"},
      {DateOrder::kDmy, "Monday,  4 Jan  2027", "  4 Jan  2027 ", "Monday, 4th Jan  2027"},
      {DateOrder::kYmd, "Monday,  2027 Jan  4", " 2027 Jan   4 ", "Monday,  2027 Jan 4th"},
  };
  const DaySerial d = SerialOf(2027, 1, 4);
  for (const Case& c : cases) {
    platform::Conventions conventions;
    conventions.date_order = c.order;
    EXPECT_EQ(FormatDate(d, conventions).long_text, c.long_text);
    EXPECT_EQ(LongDateText(d, DateParts{4, 1, 2027}, conventions), c.long_text);
    EXPECT_EQ(FormatListDate(d, conventions), c.list);
    EXPECT_EQ(FullDateText(d, conventions), c.full);
    // A two-digit day takes up the column that pads a one-digit day, so the list date keeps its
    // width.
    EXPECT_EQ(FormatListDate(SerialOf(2026, 12, 21), conventions).size(), 14u);
  }
}

TEST(DateModel, DateToSerialCountsDaysFromTheFirstOfJanuary1980) {
  struct Case { const char* text; DaySerial serial; DateParts parts; };
  // The numbers can be checked by hand: 29 February 1980 is 31 + 29 = 60. The twelve years
  // 1980-1991 hold 12 * 365 days plus 3 leap days, 4383 in all, so 1 January 1992 is 4384. The 121
  // years to the end of 2100 have 30 leap days, which gives 44195.
  const Case cases[] = {
      {"010180", 1, {1, 1, 1980}},      {"01011980", 1, {1, 1, 1980}},
      {"022980", 60, {29, 2, 1980}},    {"030180", 61, {1, 3, 1980}},
      {"12311980", 366, {31, 12, 1980}}, {"01011981", 367, {1, 1, 1981}},
      {"01011992", 4384, {1, 1, 1992}}, {"1-1-92", 4384, {1, 1, 1992}},
      {"12312100", 44195, {31, 12, 2100}},
  };
  for (const Case& c : cases) {
    BareContext w;
    // This overload also leaves the parsed date in ctx.dateParts. The context is new for each
    // case, so parts left by the previous one cannot satisfy the checks.
    EXPECT_EQ(DateToSerial(w.ctx, c.text), c.serial) << c.text;
    EXPECT_EQ(w.ctx.dateParts.day, c.parts.day) << c.text;
    EXPECT_EQ(w.ctx.dateParts.month, c.parts.month) << c.text;
    EXPECT_EQ(w.ctx.dateParts.year, c.parts.year) << c.text;
  }
}

// Every day number of the calendar against the standard library's
// calendar: the date, the weekday, and the way back to the same number.
TEST(DateModel, EveryDayNumberRoundTripsThroughItsDate) {
  using namespace std::chrono;
  // Day numbers start at 1, so day 0 is the eve of 1 January 1980 and adding d days lands on the
  // date of number d.
  const sys_days day_zero = year{1979} / December / 31;
  // Our weekday names, indexed by the standard library's encoding (0 = Sunday).
  const char* names[] = {"Sunday", "Monday", "Tuesday", "Wedensday", "Thursday", "Friday", "Saturday"};
  for (DaySerial d = kFirstDay; d <= kLastDay; ++d) {
    const sys_days day = day_zero + days{d};
    const year_month_day ymd{day};
    const FormattedDate f = FormatDate(d);
    // The ASSERTs end the test at the first wrong day, so one broken rule does not report a
    // failure for each day after it.
    ASSERT_EQ(f.year, int(ymd.year())) << d;
    ASSERT_EQ(f.month, int(unsigned(ymd.month()))) << d;
    ASSERT_EQ(f.day, int(unsigned(ymd.day()))) << d;
    ASSERT_EQ(WeekdayName(d), names[weekday{day}.c_encoding()]) << d;
    ASSERT_EQ(SerialOf(f.year, f.month, f.day), d);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the long text begins with the weekday name.
    ASSERT_EQ(f.long_text.rfind(WeekdayName(d) + ", ", 0), 0u) << f.long_text;
  }
}

TEST(DateModel, LongDateTextPutsABlankBeforeDayAndYear) {
  struct Case { DaySerial d; const char* text; };
  // Two blanks stand before the day whether it has one digit or two, so unlike the list date this
  // text grows with the day: "Jan  1," against "Feb  29,".
  for (auto [d, text] : {Case{1, "Tuesday, Jan  1,  1980"}, Case{4384, "Wedensday, Jan  1,  1992"},
                         Case{60, "Friday, Feb  29,  1980"}, Case{61, "Saturday, Mar  1,  1980"},
                         Case{44195, "Friday, Dec  31,  2100"}}) {
    EXPECT_EQ(FormatDate(d).long_text, text) << d;
  }
}

TEST(DateModel, DayNumbersOutsideTheCalendarShowItsNearestEnd) {
  // INT_MIN and INT_MAX require the limiting to come before any arithmetic that could overflow.
  for (DaySerial d : {0, -1, -6, INT_MIN}) EXPECT_EQ(FormatDate(d).long_text, FormatDate(1).long_text) << d;
  for (DaySerial d : {44196, 50000, INT_MAX})
    EXPECT_EQ(FormatDate(d).long_text, FormatDate(44195).long_text) << d;
  // WeekdayName does not limit its argument but carries the seven-day cycle on below 1. Since %
  // keeps the sign of a negative number, 7 is added and the remainder taken again: -1 gives -1,
  // then 6, which is Sunday in a table that starts with Monday.
  EXPECT_EQ(WeekdayName(-1), "Sunday");
  EXPECT_EQ(WeekdayName(INT_MIN), kWeekdayNames[((INT_MIN % 7) + 7) % 7]);

  // A stored day number shown on a form: the weekday is that of the same
  // end of the calendar as the date (31 December 2100 is a Friday).
  BareContext w;
  // Day 44196 tells the two behaviours apart: the bare cycle would give Saturday, yet the date
  // shown is Friday, 31 December 2100. ShowLongDate gets the raw number with parts taken from the
  // limited date, so it has to limit the number itself before choosing the weekday.
  for (DaySerial d : {44196, 44197, 50000, INT_MAX, 0, -6, INT_MIN}) {
    const FormattedDate f = FormatDate(d);
    w.ctx.dateParts = DateParts{f.day, f.month, f.year};
    ShowLongDate(w.ctx, 5, 10, d);
    EXPECT_EQ(w.con.TextAt(5, 10, static_cast<int>(f.long_text.size())), f.long_text) << d;
  }
}

TEST(DateModel, FixedTablesKeepTheirNames) {
  // The tables are indexed differently: kWeekdayNames counts from 0 for Monday, kShortWeekdayNames
  // from 1 for Sunday, and the month names from 1 for January.
  EXPECT_STREQ(kWeekdayNames[2], "Wedensday");
  EXPECT_STREQ(kShortWeekdayNames[1], "Sun");
  EXPECT_STREQ(kShortWeekdayNames[5], "Thr");
  EXPECT_STREQ(kShortWeekdayNames[7], "Sat");
  EXPECT_STREQ(kMonthShortNames[9], "Sep");
}

// ShowLongDate takes the weekday from the day number but day, month and
// year from the date parts, so a screen that set the parts shows them.
TEST(DateModel, ShowLongDateBlanks26ColumnsAndUsesTheDateParts) {
  BareContext w;
  SetColour(w.ctx, 7, 0);
  // The marker covers columns 10-49 in another colour, so both the text and the attributes show
  // where the blanking stops.
  PrintAt(w.ctx, 5, 10, std::string(40, 'X'));
  SetColour(w.ctx, 4, 15);
  w.ctx.dateParts = DateParts{25, 12, 2026};
  // Day number 1 and 25 December 2026 do not belong together on purpose: Tuesday can only have
  // come from the number, and the rest only from the parts.
  EXPECT_EQ(ShowLongDate(w.ctx, 5, 10, 1), "Tuesday");
  // The text is 23 characters long, so three blanks complete the 26 columns and the marker resumes
  // at column 36.
  EXPECT_EQ(w.con.TextAt(5, 10, 27), std::string("Tuesday, Dec  25,  2026") + "   X");
  for (int col = 10; col < 36; ++col) EXPECT_EQ(w.con.GetCell(5, col).attr, Attr(4, 15)) << col;
  EXPECT_EQ(w.con.GetCell(5, 36).attr, Attr(7, 0));

  w.ctx.dateParts = DateParts{};  // never set: the month shows blank
  EXPECT_EQ(ShowLongDate(w.ctx, 5, 10, 4384), "Wedensday");
  // Month 0 still takes three columns, so six blanks precede the day: one separator, three for the
  // month and two before the day.
  EXPECT_EQ(w.con.TextAt(5, 10, 26), "Wedensday,      0,  0     ");
}

TEST(DateModel, TodayComesFromTheClock) {
  BareContext w;
  w.clock.Set({2026, 12, 22});
  EXPECT_EQ(Today(w.ctx), SerialOf(2026, 12, 22));
  EXPECT_EQ(w.ctx.dateParts.year, 2026);
  EXPECT_EQ(w.ctx.dateParts.month, 12);
  EXPECT_EQ(w.ctx.dateParts.day, 22);
  // A clock outside 1980-2100 gives the nearest end of the calendar, as FormatDate does for stray
  // day numbers.
  w.clock.Set({1975, 6, 1});
  EXPECT_EQ(Today(w.ctx), kFirstDay);
  w.clock.Set({2150, 6, 1});
  EXPECT_EQ(Today(w.ctx), kLastDay);
}

// One scripted entry for ReadDigits and what it must leave behind: the returned text, the key code
// in the context, the number of beeps and the screen.
struct DigitsCase {
  const char* name;
  std::vector<platform::Key> keys;
  std::string result;
  // Tells the caller how the entry ended: 0 for Enter, 1 for Esc or F1, 2 for F2, 35 for ALT+H.
  // The returned text is empty for each code but 0, and also when Enter is pressed on an empty
  // entry.
  int digit_key;
  int bells;
  std::string echo;  // what stands at the echo position afterwards
};

TEST(DateModel, ReadDigitsTakesDigitsAndSignsAndEndsOnItsKeys) {
  using platform::Key;
  const Key c1 = Key::Char('1'), c2 = Key::Char('2'), c3 = Key::Char('3');
  // Refused keys beep and reading goes on. An entry holds eight characters, so in the last case
  // the ninth digit and the dash each beep and "12312312" is returned; its echo is listed as
  // "123123" because only six columns are compared. Leaving with Esc, F1 or F2 drops the entry but
  // not its echo, so clearing the field is up to the caller.
  const DigitsCase cases[] = {
      {"digits", {c1, c2, keys::Enter}, "12", 0, 0, "12"},
      {"signs", {c3, Key::Char('0'), Key::Char('-'), Key::Char('+'), keys::Enter}, "30-+", 0, 0, "30-+"},
      {"a letter beeps", {c1, Key::Char('a'), c2, keys::Enter}, "12", 0, 1, "12"},
      {"backspace beeps and shortens nothing", {c1, c2, keys::Backspace, c3, keys::Enter}, "123", 0, 1, "123"},
      {"blank and dot beep", {keys::Space, Key::Char('.'), c1, keys::Enter}, "1", 0, 2, "1"},
      {"other extended keys beep", {c1, keys::Up, keys::F(3), keys::Del, c2, keys::Enter}, "12", 0, 3, "12"},
      {"empty entry", {keys::Enter}, "", 0, 0, ""},
      {"Esc drops the entry", {c1, c2, keys::Esc}, "", 1, 0, "12"},
      {"F1", {c1, keys::F(1)}, "", 1, 0, "1"},
      {"F2", {c1, keys::F(2)}, "", 2, 0, "1"},
      {"ALT+H", {keys::AltH}, "", 35, 0, ""},
      {"a ninth key beeps",
       {c1, c2, c3, c1, c2, c3, c1, c2, c3, Key::Char('-'), keys::Enter}, "12312312", 0, 2, "123123"},
  };
  for (const DigitsCase& c : cases) {
    BareContext w;
    // Starting from a nonzero code makes the Enter cases prove that ReadDigits sets it back to 0.
    w.ctx.DigitKey = 35;  // left from an earlier read
    SetColour(w.ctx, 4, 15);
    // The whole script is queued first, because ReadDigits takes its keys from the console while
    // it runs.
    for (platform::Key k : c.keys) w.con.Key(k);
    EXPECT_EQ(ReadDigits(w.ctx, 9, 65), c.result) << c.name;
    EXPECT_EQ(w.ctx.DigitKey, c.digit_key) << c.name;
    EXPECT_EQ(w.con.Bells(), c.bells) << c.name;
    // Padding to six columns also catches stray characters after the echo. An echo in the table
    // must not exceed six characters, or the unsigned subtraction would wrap round.
    EXPECT_EQ(w.con.TextAt(9, 65, 6), c.echo + std::string(6 - c.echo.size(), ' ')) << c.name;
    for (std::size_t i = 0; i < c.echo.size(); ++i)
      EXPECT_EQ(w.con.GetCell(9, 65 + int(i)).attr, Attr(4, 15)) << c.name;
    // An empty queue shows that reading did not stop before the key meant to end it.
    EXPECT_EQ(w.con.KeysLeft(), 0u) << c.name;
  }
}

}  // namespace
}  // namespace pelm
