// The appointment report layouts: the texts of an entry, which entries are
// kept, and the printed pages of the continuous, page-per-day and search
// layouts compared line by line.
#include "reports/appointment_layouts.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appointments/calendar.h"
#include "model/text.h"
#include "platform/printer.h"
#include "reports/printer_files.h"
#include "support/world.h"

namespace pelm {
namespace {

using testing::Entry;
using testing::Page;
using testing::T;

// The days are picked for their suffixes: 1, 2 and 3 take st, nd and rd, 11 to 13 take th in spite
// of their last digit, and 21 to 23 and 31 go back to the first pattern. The heading keeps the day
// in two columns, so "Dec  1st" and "Dec 11th" have the same length, while the day line uses no
// such padding.
TEST(AppointmentReportTexts, DayLinesCarryTheOrdinalSuffix) {
  struct Case {
    int day;
    const char* line;
    const char* heading;
  };
  const Case cases[] = {
      {1, "Tuesday, 1st", "Tuesday, Dec  1st,  2026"},
      {2, "Wedensday, 2nd", "Wedensday, Dec  2nd,  2026"},
      {3, "Thursday, 3rd", "Thursday, Dec  3rd,  2026"},
      {4, "Friday, 4th", "Friday, Dec  4th,  2026"},
      {11, "Friday, 11th", "Friday, Dec 11th,  2026"},
      {12, "Saturday, 12th", "Saturday, Dec 12th,  2026"},
      {13, "Sunday, 13th", "Sunday, Dec 13th,  2026"},
      {21, "Monday, 21st", "Monday, Dec 21st,  2026"},
      {22, "Tuesday, 22nd", "Tuesday, Dec 22nd,  2026"},
      {23, "Wedensday, 23rd", "Wedensday, Dec 23rd,  2026"},
      {31, "Thursday, 31st", "Thursday, Dec 31st,  2026"},
  };
  for (const Case& c : cases) {
    const DaySerial d = SerialOf(2026, 12, c.day);
    EXPECT_EQ(DayLine(d), c.line);
    EXPECT_EQ(DayHeading(d), c.heading);
  }
  // The month heading depends on the month and year alone, so a first and a last day of a month
  // serve equally well.
  EXPECT_EQ(MonthHeading(SerialOf(1992, 1, 1)), "Jan,  1992");
  EXPECT_EQ(MonthHeading(SerialOf(2100, 12, 31)), "Dec,  2100");
}

// One record is shown in the three styles. A time of 0 counts as no start and a duration of 0 as
// no end. In the search style a missing start still takes five blanks and a missing end ten, so 0
// and 0 gives fifteen blanks where the other two styles give an empty text.
TEST(AppointmentReportTexts, TimeRanges) {
  struct Case {
    std::int32_t time, duration;
    const char* monitor;
    const char* printed;
    const char* search;
  };
  const std::string none = Blanks(10);
  // The mark belongs to the time it follows: 11:45 with half an hour ends at 12:15 and so shows p,
  // though it began in the morning. In the last row the start lies 10 below the largest value, so
  // the held end prints ten minutes later, 57 to 07, and not the hour the duration asks for.
  const Case cases[] = {
      // The start carries no mark when an end follows; the end always does.
      {T(9, 30), T(1, 0), " 9:30 to 10:30 a", " 9:30 to 10:30 a", " 9:30 to 10:30 a"},
      {T(11, 45), T(0, 30), "11:45 to 12:15 p", "11:45 to 12:15 p", "11:45 to 12:15 p"},
      {T(14, 0), 0, " 2:00 p", " 2:00 p", " 2:00 p          "},
      {0, 0, "", "", "               "},
      {0, T(1, 0), " to  1:00 a", " to  1:00 a", "      to  1:00 a"},
      // A negative duration (never stored by the program) is no end; only
      // the printed layouts mark the start then.
      {T(9, 0), -1, " 9:00", " 9:00 a", " 9:00          "},
      // A damaged record whose end passes the 32-bit range: the end is held
      // at the largest value.
      {std::numeric_limits<std::int32_t>::max() - 10, T(1, 0), "596524:57 to 596525:07 a",
       "596524:57 to 596525:07 a", "596524:57 to 596525:07 a"},
  };
  for (const Case& c : cases) {
    store::AppointmentRecord r = testing::RecordOf({1, c.time, c.duration, "x"});
    EXPECT_EQ(TimeRange(r, TimeStyle::kMonitor), c.monitor) << c.time << " " << c.duration;
    EXPECT_EQ(TimeRange(r, TimeStyle::kPrinted), c.printed) << c.time << " " << c.duration;
    EXPECT_EQ(TimeRange(r, TimeStyle::kSearch), c.search) << c.time << " " << c.duration;
  }
}

// In the user's conventions the heading's fields move (the day line shows
// no month and stays), and the times are on the user's clock.
TEST(AppointmentReportTexts, TheTextsFollowTheUsersConventions) {
  using platform::DateOrder;
  struct Case {
    DateOrder order;
    int clock;
    const char* month;
    const char* heading;
    const char* range;   // 9:30 for an hour
    const char* marked;  // 2:00 without a duration, as printed
  };
  // Order and clock are independent, which the last row shows by joining day-first dates with the
  // 12-hour clock. The 24-hour clock drops the a or p and fills the hour with a zero, as in
  // "09:30", where the 12-hour clock uses a blank. The month heading changes only when the year
  // comes first.
  const Case cases[] = {
      {DateOrder::kMdy, 12, "Jan,  2027", "Monday, Jan  4th,  2027", " 9:30 to 10:30 a", " 2:00 p"},
      {DateOrder::kDmy, 24, "Jan,  2027", "Monday,  4th Jan  2027", "09:30 to 10:30", "14:00"},
      {DateOrder::kYmd, 24, "2027 Jan", "Monday,  2027 Jan  4th", "09:30 to 10:30", "14:00"},
      {DateOrder::kDmy, 12, "Jan,  2027", "Monday,  4th Jan  2027", " 9:30 to 10:30 a", " 2:00 p"},
  };
  // A one-digit day shows that the two-column day keeps its blank wherever the order puts it, as
  // in "Monday,  4th Jan".
  const DaySerial d = SerialOf(2027, 1, 4);
  for (const Case& c : cases) {
    // Fresh conventions in each pass keep one row's order or clock from reaching the next.
    platform::Conventions conventions;
    conventions.date_order = c.order;
    conventions.clock = c.clock;
    EXPECT_EQ(MonthHeading(d, conventions), c.month);
    EXPECT_EQ(DayHeading(d, conventions), c.heading);
    EXPECT_EQ(DayLine(d), "Monday, 4th");
    // The two ranges use different styles, so the clock is checked in both the monitor and the
    // printed text.
    EXPECT_EQ(TimeRange(testing::RecordOf({d, T(9, 30), T(1, 0), "x"}), TimeStyle::kMonitor, conventions), c.range);
    EXPECT_EQ(TimeRange(testing::RecordOf({d, T(14, 0), 0, "x"}), TimeStyle::kPrinted, conventions), c.marked);
  }
  platform::Conventions dmy;
  dmy.date_order = DateOrder::kDmy;
  // A two-digit day fills both columns, so a single blank follows the comma here.
  EXPECT_EQ(DayHeading(SerialOf(2026, 12, 21), dmy), "Monday, 21st Dec  2026");
}

// A flag is on when it is -1. Flag 1 drops the blank kind, while flags 2 to 5 let in A, D, T and
// P, so the two directions are opposite. Flag 0 stays 0 in these rows. X stands for a kind that
// has no flag, and it passes whatever the flags say.
TEST(AppointmentReportSelection, KindFlags) {
  struct Case {
    std::array<int, 6> flags;
    const char* kept;  // of the kinds " ADTPX" in that order
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0}, " X"},
      {{0, -1, 0, 0, 0, 0}, "X"},
      {{0, 0, -1, 0, 0, 0}, " AX"},
      {{0, -1, -1, -1, -1, -1}, "ADTPX"},
      {{0, 0, 0, -1, 0, -1}, " DPX"},
      {{0, 0, 0, 0, -1, 0}, " TX"},
  };
  for (const Case& c : cases) {
    std::string kept;
    // Each kind is tried in the same fixed order, so a failure shows at once which kinds were
    // wrongly kept or lost.
    for (char kind : std::string(" ADTPX"))
      if (KindPasses(c.flags, std::string(1, kind))) kept += kind;
    EXPECT_EQ(kept, c.kept);
  }
}

TEST(AppointmentReportSelection, SearchTextIsFoundWithoutRegardToCase) {
  // One match lies in the event and another in the second comment, so both fields must be looked
  // through. They are padded to 50 as stored fields are, and a search text with blanks after it,
  // such as "smith  ", must still be found.
  store::AppointmentRecord r = testing::RecordOf({1, 0, 0, Pad("Lunch with Smith", 50)});
  r.COMMENT2 = Pad("bring the ATLAS", 50);
  struct Case {
    const char* text;
    bool found;
  };
  for (const Case& c : {Case{"smith", true}, Case{"LUNCH W", true}, Case{"atlas", true},
                        Case{"", true}, Case{"Jones", false}, Case{"smith  ", true},
                        Case{"the atlas of", false}}) {
    EXPECT_EQ(TextOccurs(r, c.text), c.found) << c.text;
  }
  // Date and text must both agree. The record's date is 1: the range 1 to 1 holds it, so the text
  // decides, and an empty text matches. With the range 2 to 9 the same empty text no longer helps.
  EntrySelection s;
  s.range = {1, 1};
  s.use_text = true;
  s.text = "jones";
  EXPECT_FALSE(Keeps(s, r));
  s.text = "";
  EXPECT_TRUE(Keeps(s, r));
  s.range = {2, 9};
  EXPECT_FALSE(Keeps(s, r));
}

// --- Printed pages -------------------------------------------------------------

std::string EntryLine(const std::string& range, const std::string& event) {
  // The event starts at column 26, after 5 blanks and 20 columns of time, and the line is 75
  // characters long. The padding is part of the comparison, so blanks at the end of a printed line
  // count.
  return Blanks(5) + Pad(range, 20) + Pad(event, 50);
}
// A comment starts at column 29, three to the right of the event above it.
std::string CommentLine(const std::string& comment) { return Blanks(28) + Pad(comment, 50); }
std::string At3(const std::string& s) { return "  " + s; }
std::string At6(const std::string& s) { return "     " + s; }

// Prints a layout through the real report stream into a file and reads it back as pages. The
// helpers below build both the stored entries and the lines expected for them, so their names and
// times must stay in step. The report ends with a form feed, which is why the expected pages end
// with an empty one.
class PrintedLayoutTest : public testing::ScreenTest {
 protected:
  testing::PrinterSetting printer;  // the default LPT1.PRN in the test's directory

  enum class Layout { kContinuous, kPagePerDay, kSearch };

  std::vector<Page> Print(Layout layout, const EntrySelection& s) {
    {
      // The stream has a block of its own so that it is closed and gone before the file is read;
      // otherwise the last lines could still be on their way.
      ReportStream out(ctx(), platform::kPrinterDevice);
      switch (layout) {
        case Layout::kContinuous: WriteDateRangeBlocks(ctx(), out, s); break;
        case Layout::kPagePerDay: WritePagePerDay(ctx(), out, s); break;
        // Of the three writers only this one has its result checked, and a search that runs to its
        // end must give true.
        case Layout::kSearch: EXPECT_TRUE(WriteSearchBlocks(ctx(), out, s)); break;
      }
      out.Close();
    }
    return testing::PagesOf(testing::PrintedText("LPT1.PRN"));
  }

  // Both ends belong to the range, so the same day twice selects that day. The text search is left
  // as a new selection has it.
  static EntrySelection Range(DaySerial begin, DaySerial end) {
    EntrySelection s;
    s.range = {begin, end};
    return s;
  }

  // `count` entries on `date` at 8:00, 8:01 ..., events "Entry 01" ...
  void FillDay(DaySerial date, int count, int first = 1) {
    std::vector<Entry> entries;
    // The minute is one less than the entry's number, whatever `first` is: a count of 24 from 2
    // gives entries 2 to 25 at 8:01 to 8:24. Numbers above 60 would leave the eight o'clock hour
    // that AppendEntries writes.
    for (int i = first; i < first + count; ++i) entries.push_back({date, T(8, i - 1), 0, EntryName(i)});
    testing::AddEntries(ctx(), entries);
  }
  static std::string EntryName(int i) { return "Entry " + std::string(i < 10 ? "0" : "") + std::to_string(i); }
  static void AppendEntries(Page& page, int from, int to, bool spaced) {
    for (int i = from; i <= to; ++i) {
      // The zero depends on the minute and not on the entry's number: entry 10 is at " 8:09 a" and
      // entry 11 at " 8:10 a".
      page.push_back(EntryLine(" 8:" + std::string(i - 1 < 10 ? "0" : "") + std::to_string(i - 1) + " a",
                               EntryName(i)));
      // The page-per-day and search layouts put an empty line after each entry; the continuous one
      // does not.
      if (spaced) page.push_back("");
    }
  }
};

TEST_F(PrintedLayoutTest, MonthHeadingsOnlyWhenTheMonthNameChanges) {
  const DaySerial jan1 = SerialOf(1992, 1, 1);
  // The first and last entries lie one day outside the range on either side, so a limit that is
  // off by one day would print them. "All day" is added after "Staff meeting" but must be printed
  // before it, so the order comes from the date and time and not from the adding.
  testing::AddEntries(ctx(), {
      {SerialOf(1991, 12, 31), T(9, 0), 0, "Before the range"},
      {jan1, T(9, 30), T(1, 0), "Staff meeting", " ", 0, "Room 4"},
      {jan1, 0, 0, "All day"},
      {SerialOf(1992, 1, 2), T(14, 0), 0, "Dentist", "P"},
      {SerialOf(1993, 1, 5), T(10, 0), 0, "Next year"},
      {SerialOf(1993, 2, 1), T(8, 0), T(0, 30), "February"},
      {SerialOf(1993, 3, 1), T(9, 0), 0, "After the range"},
  });
  const std::vector<Page> pages = Print(Layout::kContinuous, Range(jan1, SerialOf(1993, 2, 28)));
  // The month heading that opens the report has its day line directly below it. One that comes
  // after entries, as February's does, has an empty line above and another below.
  const std::vector<Page> expected = {
      {
          At3("Jan,  1992"),
          At6("Wedensday, 1st"),
          EntryLine("", "All day"),  // no time sorts first
          EntryLine(" 9:30 to 10:30 a", "Staff meeting"),
          CommentLine("Room 4"),
          "",
          At6("Thursday, 2nd"),
          EntryLine(" 2:00 p", "Dentist"),
          "",  // January 1993: the same month name, so no heading
          At6("Tuesday, 5th"),
          EntryLine("10:00 a", "Next year"),
          "",
          At3("Feb,  1993"),
          "",
          At6("Monday, 1st"),
          EntryLine(" 8:00 to  8:30 a", "February"),
      },
      {},  // after the final form feed
  };
  EXPECT_EQ(pages, expected);
}

TEST_F(PrintedLayoutTest, ContinuousPagesEndAt55LinesAndRepeatTheHeadings) {
  const DaySerial day = SerialOf(1992, 1, 1);
  FillDay(day, 60);
  const std::vector<Page> pages = Print(Layout::kContinuous, Range(day, day));
  ASSERT_EQ(pages.size(), 3u);
  // Two heading lines and 53 entries make 55, so entry 54 opens the next page. That page begins
  // with an empty line before the repeated headings, which the first page does not have.
  Page first = {At3("Jan,  1992"), At6("Wedensday, 1st")};
  AppendEntries(first, 1, 53, false);
  Page second = {"", At3("Jan,  1992"), At6("Wedensday, 1st")};
  AppendEntries(second, 54, 60, false);
  EXPECT_EQ(pages[0], first);
  EXPECT_EQ(pages[1], second);
  EXPECT_EQ(pages[2], Page{});
}

// A new month starts a new page once the count has reached 50 (P - 5).
TEST_F(PrintedLayoutTest, ANewMonthLateOnAPageStartsANewPage) {
  FillDay(SerialOf(1992, 1, 31), 48);  // 50 lines
  testing::AddEntries(ctx(), {{SerialOf(1992, 2, 3), T(9, 0), 0, "February"}});
  // The range runs to the last day the calendar knows, so only the page rule decides where
  // February goes.
  const std::vector<Page> pages = Print(Layout::kContinuous, Range(1, kLastDay));
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].size(), 50u);
  const Page second = {"", At3("Feb,  1992"), "", At6("Monday, 3rd"), EntryLine(" 9:00 a", "February")};
  EXPECT_EQ(pages[1], second);
}

TEST_F(PrintedLayoutTest, PagePerDayStartsAFreshPageAfter48Lines) {
  const DaySerial jan1 = SerialOf(1992, 1, 1);
  // The first entry is added by itself because FillDay gives no comments; the other 24 then follow
  // it in time.
  testing::AddEntries(ctx(), {{jan1, T(8, 0), 0, EntryName(1), " ", 0, "First comment"}});
  FillDay(jan1, 24, 2);
  testing::AddEntries(ctx(), {{jan1 + 1, T(9, 30), T(1, 0), "Next day", " ", 0, "Bring notes"}});
  const std::vector<Page> pages = Print(Layout::kPagePerDay, Range(jan1, jan1 + 1));
  ASSERT_EQ(pages.size(), 4u);
  const std::string rule = "  " + std::string(75, '\xcd');
  // 6 lines with the first entry, 2 more for each: 48 after the 22nd entry,
  // which is not more than 48, so the 23rd still fits.
  Page first = {At3("Wedensday, Jan  1st,  1992"), rule, "", EntryLine(" 8:00 a", EntryName(1)),
                CommentLine("First comment"), ""};
  // The 23rd entry brings the count to 50, which is more than 48, so entries 24 and 25 go to a
  // second page under the same day's heading.
  AppendEntries(first, 2, 23, true);
  Page second = {At3("Wedensday, Jan  1st,  1992"), rule, ""};
  AppendEntries(second, 24, 25, true);
  // The new day gets its own page although the one before it is nearly empty. The comment stands
  // directly under its entry, with the empty line after both.
  const Page third = {At3("Thursday, Jan  2nd,  1992"), rule, "", EntryLine(" 9:30 to 10:30 a", "Next day"),
                      CommentLine("Bring notes"), ""};
  EXPECT_EQ(pages[0], first);
  EXPECT_EQ(pages[1], second);
  EXPECT_EQ(pages[2], third);
  EXPECT_EQ(pages[3], Page{});
}

// A page for each day under a heading with the day before the month, the
// times on the 24-hour clock.
TEST_F(PrintedLayoutTest, PagePerDayInDayMonthOrderOnTheTwentyFourHourClock) {
  // The layouts take the conventions from the settings in the context, so these must be set before
  // Print is called.
  ctx().settings.date_order = platform::DateOrder::kDmy;
  ctx().settings.clock = 24;
  const DaySerial jan4 = SerialOf(2027, 1, 4);
  testing::AddEntries(ctx(), {{jan4, T(14, 30), 0, "Dentist"}, {jan4 + 1, T(9, 0), T(1, 30), "Staff meeting"}});
  const std::vector<Page> pages = Print(Layout::kPagePerDay, Range(jan4, jan4 + 1));
  const std::string rule = "  " + std::string(75, '\xcd');
  const std::vector<Page> expected = {
      {At3("Monday,  4th Jan  2027"), rule, "", EntryLine("14:30", "Dentist"), ""},
      {At3("Tuesday,  5th Jan  2027"), rule, "", EntryLine("09:00 to 10:30", "Staff meeting"), ""},
      {},
  };
  EXPECT_EQ(pages, expected);
}

TEST_F(PrintedLayoutTest, AnEmptySelectionPrintsOnlyTheFinalFormFeed) {
  testing::AddEntries(ctx(), {{SerialOf(1992, 1, 1), T(9, 0), 0, "Outside"}});
  for (Layout layout : {Layout::kContinuous, Layout::kPagePerDay, Layout::kSearch}) {
    // The file is removed first so that each pass reads only what its own layout printed.
    std::remove("LPT1.PRN");
    EntrySelection s = Range(SerialOf(1993, 1, 1), SerialOf(1993, 12, 31));
    s.use_text = layout == Layout::kSearch;
    Print(layout, s);
    // The raw text is compared, not the pages, to show that no heading or empty line was written
    // before the form feed.
    EXPECT_EQ(testing::PrintedText("LPT1.PRN"), "\f");
  }
}

TEST_F(PrintedLayoutTest, SearchBlocksAreSpacedAndCountedTheirOwnWay) {
  const DaySerial jan1 = SerialOf(1992, 1, 1);
  testing::AddEntries(ctx(), {
      {jan1, T(9, 30), 0, "Lunch with Smith"},
      {jan1, T(10, 0), T(0, 45), "Meeting"},
      {jan1 + 1, T(9, 0), 0, "Unrelated"},
      {jan1 + 2, 0, 0, "SMITHSONIAN visit"},
  });
  store::AppointmentRecord r;
  // The second entry matches through its second comment.
  ctx().isam.SetIndex(store::kTimeChannel, "CalDate");
  ctx().isam.SeekEqual(store::kTimeChannel, {engine::Value(jan1), engine::Value(T(10, 0))});
  store::Retrieve(ctx().isam, store::kTimeChannel, r);
  r.COMMENT2 = Pad("bring smith's file", 50);
  store::Update(ctx().isam, store::kTimeChannel, r);

  EntrySelection s = Range(jan1, jan1 + 2);
  s.use_text = true;
  // The mixed case must match "Smith", "smith's" and "SMITHSONIAN", the last one inside a longer
  // word. "Unrelated" does not match, so January 2nd gets no day line at all.
  s.text = "sMiTh";
  const std::vector<Page> pages = Print(Layout::kSearch, s);
  // The meeting has no first comment, and its second one is printed right under it with no empty
  // line in between.
  const std::vector<Page> expected = {
      {
          At3("Jan,  1992"),
          At6("Wedensday, 1st"),
          EntryLine(" 9:30 a", "Lunch with Smith"),
          "",
          EntryLine("10:00 to 10:45 a", "Meeting"),
          CommentLine("bring smith's file"),
          "",
          At6("Friday, 3rd"),  // no empty line of its own before a new day
          EntryLine("", "SMITHSONIAN visit"),
          "",
      },
      {},
  };
  EXPECT_EQ(pages, expected);
}

TEST_F(PrintedLayoutTest, SearchPagesEndOnceTheCountReaches52) {
  const DaySerial day = SerialOf(1992, 1, 1);
  FillDay(day, 28);
  // The search is switched on but no text is given, so all 28 entries are kept and only the page
  // length is tested.
  EntrySelection s = Range(day, day);
  s.use_text = true;
  const std::vector<Page> pages = Print(Layout::kSearch, s);
  ASSERT_EQ(pages.size(), 3u);
  // The heading and day line count as one line: 1 + 2 per entry reaches 52
  // after the 26th entry.
  Page first = {At3("Jan,  1992"), At6("Wedensday, 1st")};
  // After 25 entries the count is 51 and the page goes on; the 26th makes it 53, and the page ends
  // there.
  AppendEntries(first, 1, 26, true);
  Page second = {"", At3("Jan,  1992"), At6("Wedensday, 1st")};
  AppendEntries(second, 27, 28, true);
  EXPECT_EQ(pages[0], first);
  EXPECT_EQ(pages[1], second);
}

}  // namespace
}  // namespace pelm
