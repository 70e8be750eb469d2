// The appointment report screens on the headless console: the menu box,
// the range entry, the all-events question and the filter, the report on
// the monitor with its pauses and closing question, the event search, and
// what a printer failure shows.
#include "reports/appointment_reports.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appointments/calendar.h"
#include "model/text.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "reports/printer_files.h"
#include "support/world.h"

namespace pelm {
namespace {

namespace k = platform::keys;
using platform::Attr;
using platform::Key;
using testing::T;

class ReportScreenTest : public testing::ScreenTest {
 protected:
  testing::PrinterSetting printer;  // LPT1.PRN in the test's directory

  const DaySerial jan1 = SerialOf(1992, 1, 1);

  void AddKinds() {
    testing::AddEntries(ctx(), {
        {jan1, T(9, 0), 0, "Blank kind"},
        {jan1, T(10, 0), 0, "To do", "A"},
        {jan1, T(11, 0), 0, "Documented", "D"},
        {jan1, T(12, 0), 0, "Tentative", "T"},
        {jan1, T(13, 0), 0, "Permanent", "P"},
    });
  }

  // Runs the routine over the whole key script; true when it was still
  // waiting for a key when the script ran out.
  template <class F>
  bool Stops(F&& routine) {
    return testing::StopsForAKey(std::forward<F>(routine));
  }
  bool DatesReportStops(int& redraw) {
    DateRange range;
    return Stops([&] { SelectiveDatesReport(ctx(), redraw, range); });
  }

  // The events printed to LPT1.PRN, in order (an entry line has its event
  // at column 26, a comment line is blank there).
  std::vector<std::string> PrintedEvents() {
    std::vector<std::string> events;
    for (const testing::Page& page : testing::PagesOf(testing::PrintedText("LPT1.PRN")))
      for (const std::string& line : page)
        if (line.size() > 25 && line.substr(0, 5) == Blanks(5) && line[25] != ' ')
          events.push_back(RTrim(line.substr(25)));
    return events;
  }
  // Event texts of the entry lines in the report window (an entry line
  // has its event at column 26; a comment line is blank there).
  std::vector<std::string> ScreenEvents() {
    std::vector<std::string> events;
    for (int row = 3; row <= 23; ++row) {
      if (con().TextAt(row, 1, 5) == Blanks(5) && con().GetCell(row, 26).ch != ' ')
        events.push_back(RTrim(con().TextAt(row, 26, 50)));
    }
    return events;
  }
  bool BoxAreaBlank() {
    for (int row = 10; row <= 20; ++row)
      if (con().TextAt(row, 40, 41) != Blanks(41) || con().GetCell(row, 40).attr != Attr(14, 1)) return false;
    return true;
  }
};

TEST_F(ReportScreenTest, TheMenuBoxAndItsOneKey) {
  ASSERT_TRUE(Stops([&] { AppointmentReportMenu(ctx()); }));
  EXPECT_EQ(con().TextAt(11, 53, 18), "Print APPIONTMENTS") << world.Screen();
  EXPECT_EQ(con().GetCell(11, 53).attr, Attr(4, 15));
  EXPECT_EQ(con().TextAt(13, 55, 12), "Select Dates");
  EXPECT_EQ(con().TextAt(15, 55, 12), "Search Event");
  EXPECT_EQ(con().GetCell(13, 55).attr, Attr(9, 15));
  EXPECT_EQ(con().GetCell(13, 62).attr, Attr(4, 15));
  EXPECT_EQ(con().GetCell(15, 62).attr, Attr(4, 15));
  EXPECT_EQ(con().TextAt(18, 56, 11), "ESC to Exit");
  EXPECT_EQ(con().GetCell(10, 40).ch, 177);
  EXPECT_EQ(con().GetCell(20, 80).ch, 177);

  // Enter and Esc leave; any other key beeps. Either way the box goes: the
  // Reports menu reads the next key, and a "D" there is its Dump Names.
  struct Case {
    Key key;
    int bells;
  };
  for (const Case& c : {Case{k::Enter, 0}, Case{k::Esc, 0}, Case{Key::Char('x'), 1}, Case{k::F(1), 1}}) {
    con().ResetBells();
    ctx().ReportRedraw = -1;  // left over from an earlier report
    con().Key(c.key);
    AppointmentReportMenu(ctx());
    EXPECT_EQ(ctx().ReportRedraw, 0);
    EXPECT_TRUE(BoxAreaBlank()) << platform::KeyName(c.key);
    EXPECT_EQ(con().Bells(), c.bells) << platform::KeyName(c.key);
  }

  con().Type("d");
  ASSERT_TRUE(Stops([&] { AppointmentReportMenu(ctx()); }));
  EXPECT_EQ(con().TextAt(11, 51, 21), "Print Selective Dates");
  con().Type("E");
  ASSERT_TRUE(Stops([&] { AppointmentReportMenu(ctx()); }));
  EXPECT_EQ(con().TextAt(12, 53, 19), "Serach for EVENT(S)");
}

TEST_F(ReportScreenTest, TheRangeEntry) {
  int mode = kRangeOnly;
  ASSERT_TRUE(DatesReportStops(mode));
  EXPECT_EQ(con().TextAt(11, 51, 21), "Print Selective Dates") << world.Screen();
  EXPECT_EQ(con().TextAt(13, 48, 14), "Beginning Date");
  EXPECT_EQ(con().TextAt(15, 48, 11), "Ending Date");
  EXPECT_EQ(con().TextAt(19, 48, 31), "ESC, F1 - Exit, F2 - Start Over");

  // A refused date: a beep, then the message with its own beep.
  con().Type("0230199\r");
  ASSERT_TRUE(DatesReportStops(mode));
  EXPECT_EQ(con().TextAt(17, 51, 19), "Invalid Date Format");
  EXPECT_EQ(con().Bells(), 2);

  // ALT+H means nothing here: it is refused like a bad date.
  con().ResetBells();
  con().Keys({k::AltH});
  ASSERT_TRUE(DatesReportStops(mode));
  EXPECT_EQ(con().Bells(), 2);

  // A good beginning is shown as a list date; a bad ending beeps once.
  con().ResetBells();
  con().Type("01011992\r12311991\r");
  ASSERT_TRUE(DatesReportStops(mode));
  EXPECT_EQ(con().TextAt(13, 48, 25), Pad("Jan   1,  1992", 25)) << world.Screen();
  EXPECT_EQ(con().GetCell(13, 48).attr, Attr(1, 15));

  // An ending before the beginning.
  con().ResetBells();
  con().Type("01011992\r12311991\r");
  ASSERT_TRUE(DatesReportStops(mode));
  EXPECT_EQ(con().TextAt(17, 50, 22), "Ending Date is earlier");
  EXPECT_EQ(con().TextAt(18, 50, 19), "than Beginning Date");
  EXPECT_EQ(con().Bells(), 1);

  // Any key starts over; F2 in the ending reads it again; then a range.
  con().ResetBells();
  con().Type("01011992\r12311991\rx01011992\r0131");
  con().Keys({k::F(2)});
  con().Type("02291992\r");
  DateRange range;
  EXPECT_TRUE(SelectiveDatesReport(ctx(), mode, range));
  EXPECT_EQ(range.begin, jan1);
  EXPECT_EQ(range.end, SerialOf(1992, 2, 29));
  EXPECT_EQ(con().TextAt(15, 48, 25), Pad("Feb  29,  1992", 25)) << "the typed digits went";
  EXPECT_EQ(con().GetCell(15, 72).attr, Attr(1, 15));
  EXPECT_EQ(con().TextAt(17, 50, 22), Blanks(22)) << "the message went with the fresh start";
  EXPECT_EQ(con().KeysLeft(), 0u);

  // Esc in either date leaves, the box blanked; F2 in the beginning starts over.
  struct Leave {
    const char* typed;
    Key key;
  };
  for (const Leave& l : {Leave{"", k::Esc}, Leave{"", k::F(1)}, Leave{"01011992\r", k::Esc},
                         Leave{"01011992\r", k::F(1)}}) {
    con().Keys({k::F(2)});
    con().Type(l.typed);
    con().Key(l.key);
    EXPECT_FALSE(SelectiveDatesReport(ctx(), mode, range)) << l.typed;
    EXPECT_TRUE(BoxAreaBlank()) << l.typed;
    EXPECT_EQ(con().KeysLeft(), 0u);
  }
}

// The range is typed in the user's date order and shown so, each date in
// the 14 columns of a list date.
TEST(ReportRangeConventions, TheRangeIsTypedAndShownInTheDateOrder) {
  using platform::DateOrder;
  struct Case {
    DateOrder order;
    const char* begin, *end;
    const char* shown_begin, *shown_end;
  };
  const Case cases[] = {
      {DateOrder::kMdy, "010427", "02282027", "Jan   4,  2027", "Feb  28,  2027"},
      {DateOrder::kDmy, "040127", "28022027", "  4 Jan  2027 ", " 28 Feb  2027 "},
      {DateOrder::kYmd, "270104", "20270228", " 2027 Jan   4 ", " 2027 Feb  28 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.begin);
    testing::World w;
    w.ctx().settings.date_order = c.order;
    w.con().Type(c.begin).Type("\r").Type(c.end).Type("\r");
    int mode = kRangeOnly;
    DateRange range;
    EXPECT_TRUE(SelectiveDatesReport(w.ctx(), mode, range));
    EXPECT_EQ(range.begin, SerialOf(2027, 1, 4));
    EXPECT_EQ(range.end, SerialOf(2027, 2, 28));
    EXPECT_EQ(w.con().TextAt(13, 48, 25), Pad(c.shown_begin, 25));
    EXPECT_EQ(w.con().TextAt(15, 48, 25), Pad(c.shown_end, 25));
    EXPECT_EQ(w.con().Bells(), 0);
  }
}

TEST_F(ReportScreenTest, TheAllEventsQuestion) {
  AddKinds();
  int redraw = -1;
  con().Type("01011992\r01011992\r");
  ASSERT_TRUE(DatesReportStops(redraw));
  EXPECT_EQ(con().TextAt(16, 43, 36), "Print ALL events in selected range ?") << world.Screen();
  EXPECT_EQ(con().TextAt(17, 55, 11), "(Y)es  (N)o");
  EXPECT_EQ(con().GetCell(16, 43).attr, Attr(4, 15));
  EXPECT_EQ(con().TextAt(18, 54, 12), "ALT+H = Help");
  EXPECT_EQ(con().GetCell(18, 54).attr, Attr(1, 15));

  // ALT+H shows its help and the question comes back; other keys beep.
  con().Type("01011992\r01011992\r");
  con().Keys({k::AltH});
  ASSERT_TRUE(DatesReportStops(redraw));
  EXPECT_NE(world.Screen().find("All events, or some kinds"), std::string::npos) << world.Screen();
  con().ResetBells();
  con().Type("01011992\r01011992\r");
  con().Keys({k::AltH, Key::Char('x'), Key::Char('q')});
  ASSERT_TRUE(DatesReportStops(redraw));
  EXPECT_EQ(con().TextAt(16, 43, 36), "Print ALL events in selected range ?");
  EXPECT_EQ(con().Bells(), 1);

  // F2 goes back to the dates, without the question left behind.
  con().Type("01011992\r01011992\r");
  con().Keys({k::F(2)});
  ASSERT_TRUE(DatesReportStops(redraw));
  EXPECT_EQ(con().TextAt(13, 48, 14), "Beginning Date");
  EXPECT_EQ(con().TextAt(16, 41, 38), Blanks(38));
  EXPECT_EQ(con().TextAt(11, 51, 21), "Print Selective Dates");

  // Esc or F1 leaves with ReportRedraw 0.
  for (Key key : {k::Esc, k::F(1)}) {
    redraw = -1;
    con().Type("01011992\r01011992\r");
    con().Key(key);
    DateRange range;
    EXPECT_TRUE(SelectiveDatesReport(ctx(), redraw, range));
    EXPECT_EQ(redraw, 0);
    EXPECT_TRUE(BoxAreaBlank());
    EXPECT_FALSE(platform::FileExists("LPT1.PRN"));
  }
}

// What the printed report holds after the question (and the filter).
TEST_F(ReportScreenTest, YesPrintsEveryKindAndTheFilterChoosesKinds) {
  AddKinds();
  struct Case {
    std::vector<Key> keys;  // after the range
    std::vector<std::string> events;
  };
  const Key Y = Key::Char('Y'), N = Key::Char('n'), P = Key::Char('P');
  const Case cases[] = {
      {{Y, P, N}, {"Blank kind", "To do", "Documented", "Tentative", "Permanent"}},
      {{k::Enter, P, Key::Char('y')}, {"Blank kind", "To do", "Documented", "Tentative", "Permanent"}},
      // N and nothing marked: only the blank kind.
      {{N, k::Enter, P, N}, {"Blank kind"}},
      // Down marks "A"; Up twice marks "P" (wrapping) and then "T".
      {{Key::Char('N'), k::Down, k::Enter, P, N}, {"Blank kind", "To do"}},
      {{N, k::Up, k::Up, k::Enter, P, N}, {"Blank kind", "Tentative", "Permanent"}},
      {{N, k::Space, k::Down, k::Down, k::Space, k::Enter, P, N}, {"To do"}},
  };
  for (const Case& c : cases) {
    std::remove("LPT1.PRN");
    int redraw = -1;
    con().Type("01011992\r01011992\r");
    for (Key key : c.keys) con().Key(key);
    DateRange range;
    EXPECT_TRUE(SelectiveDatesReport(ctx(), redraw, range));
    EXPECT_EQ(PrintedEvents(), c.events);
    EXPECT_EQ(redraw, 0);
    EXPECT_TRUE(BoxAreaBlank());
    EXPECT_EQ(con().KeysLeft(), 0u);
  }
}

TEST_F(ReportScreenTest, TheEventFilterBox) {
  for (int i = 1; i <= 5; ++i) ctx().KindFlags[i] = -1;  // cleared when the box opens
  int col = 48;
  ASSERT_TRUE(Stops([&] { EventFilter(ctx(), 13, col); }));
  EXPECT_EQ(ctx().KindFlags, (std::array<int, 6>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(con().TextAt(11, 48, 24), "Select Events to include") << world.Screen();
  EXPECT_EQ(con().TextAt(19, 48, 23), "Press ENTER to continue");
  EXPECT_EQ(con().TextAt(13, 48, 28), "[ ] Exclude 'BLANK' entries.");
  EXPECT_EQ(con().TextAt(14, 48, 24), "[ ] Include 'A' entries.");
  EXPECT_EQ(con().TextAt(17, 48, 24), "[ ] Include 'P' entries.");
  EXPECT_EQ(con().GetCell(13, 48).attr, Attr(9, 15));

  // Down moves to the "A" line and marks it; Space clears it again.
  con().Keys({k::Down});
  ASSERT_TRUE(Stops([&] { EventFilter(ctx(), 13, col); }));
  EXPECT_EQ(con().TextAt(14, 49, 1), "X");
  EXPECT_EQ(con().GetCell(14, 49).attr, Attr(4, 15));
  EXPECT_EQ(ctx().KindFlags[2], -1);
  con().Keys({k::Down, k::Space});
  ASSERT_TRUE(Stops([&] { EventFilter(ctx(), 13, col); }));
  EXPECT_EQ(con().TextAt(14, 49, 1), " ");
  EXPECT_EQ(ctx().KindFlags[2], 0);

  // Up from the first line wraps to the fifth; Down from the fifth to the
  // first, each marking the line it reaches. Other keys beep.
  con().ResetBells();
  con().Keys({k::Up, k::Down, Key::Char('x'), k::Enter});
  EventFilter(ctx(), 13, col);
  EXPECT_EQ(col, 48);
  EXPECT_EQ(ctx().KindFlags, (std::array<int, 6>{0, -1, 0, 0, 0, -1}));
  EXPECT_EQ(con().TextAt(17, 49, 1), "X");
  EXPECT_EQ(con().TextAt(13, 49, 1), "X");
  EXPECT_EQ(con().Bells(), 1);

  con().Keys({k::AltH});
  ASSERT_TRUE(Stops([&] { EventFilter(ctx(), 13, col); }));
  EXPECT_NE(world.Screen().find("Choosing the kinds of entries"), std::string::npos) << world.Screen();

  con().Keys({k::AltH, Key::Char(' '), k::Esc});
  EventFilter(ctx(), 13, col);
  EXPECT_EQ(col, kFilterCancelled);
  EXPECT_EQ(con().TextAt(11, 48, 24), "Select Events to include") << "the help box was taken away";

  // Esc in the filter leaves the report.
  AddKinds();
  int redraw = -1;
  con().Type("01011992\r01011992\rn");
  con().Keys({k::Esc});
  DateRange range;
  EXPECT_TRUE(SelectiveDatesReport(ctx(), redraw, range));
  EXPECT_TRUE(BoxAreaBlank());
  EXPECT_FALSE(platform::FileExists("LPT1.PRN"));
}

// Twenty entries on one day: the first screenful ends after the 14th entry
// (its count reaches 16), the next page starts at row 4.
TEST_F(ReportScreenTest, TheMonitorPausesAfterEachScreenfulThenAsks) {
  std::vector<testing::Entry> entries;
  for (int i = 1; i <= 20; ++i) entries.push_back({jan1, T(8, i), 0, "Entry " + std::to_string(100 + i)});
  testing::AddEntries(ctx(), entries);
  auto run = [&](std::initializer_list<Key> more) {
    int redraw = 0;
    con().Type("01011992\r01011992\ryd");
    con().Keys(more);
    DateRange range;
    const bool stopped = Stops([&] { SelectiveDatesReport(ctx(), redraw, range); });
    EXPECT_EQ(redraw, -1);
    return stopped;
  };

  ASSERT_TRUE(run({}));
  EXPECT_EQ(con().TextAt(1, 36, 7), "P E L M") << world.Screen();
  EXPECT_EQ(con().GetCell(1, 36).attr, Attr(14, 12));
  EXPECT_EQ(con().Line(3), "  Jan,  1992");
  EXPECT_EQ(con().GetCell(3, 3).attr, Attr(12, 1));
  EXPECT_EQ(con().Line(4), "     Wedensday, 1st");
  EXPECT_EQ(con().GetCell(4, 6).attr, Attr(11, 1));
  EXPECT_EQ(con().TextAt(5, 1, 30), Pad("      8:01 a", 25) + "Entry");
  EXPECT_EQ(con().GetCell(5, 26).attr, Attr(14, 1));
  EXPECT_EQ(RTrim(con().TextAt(18, 26, 50)), "Entry 114");
  EXPECT_EQ(con().Line(19), "");

  ASSERT_TRUE(run({Key::Char(' ')}));
  EXPECT_EQ(con().Line(3), "");
  EXPECT_EQ(con().Line(4), "");
  EXPECT_EQ(con().Line(5), "  Jan,  1992") << world.Screen();
  EXPECT_EQ(con().Line(6), "     Wedensday, 1st");
  EXPECT_EQ(ScreenEvents(), (std::vector<std::string>{"Entry 115", "Entry 116", "Entry 117", "Entry 118",
                                                      "Entry 119", "Entry 120"}));
  EXPECT_EQ(con().Line(24), Blanks(15) + "Do you wish to make an appointment ? (Y)es  (N)o");
  EXPECT_EQ(con().WindowBottom(), 25) << "the whole screen again for the question";

  // N: the screen is cleared and the table is back at its first record.
  ASSERT_FALSE(run({k::Esc, Key::Char('N')})) << "Esc at a date-range pause only goes on";
  EXPECT_EQ(world.Screen().find("Entry"), std::string::npos);
  EXPECT_EQ(con().WindowTop(), 1);
  store::AppointmentRecord first;
  store::Retrieve(ctx().isam, store::kTimeChannel, first);
  EXPECT_EQ(RTrim(first.EVENT), "Entry 101");
}

TEST_F(ReportScreenTest, YesAtTheClosingQuestionOpensTheSessionInAddMode) {
  testing::AddEntries(ctx(), {{jan1, T(9, 0), 0, "Only entry"}});
  int redraw = 0;
  con().Type("01011992\r01011992\rydy");
  ASSERT_TRUE(DatesReportStops(redraw));
  EXPECT_NE(con().Line(1).find(" Add "), std::string::npos) << world.Screen();

  // F1 ends the session; the report then clears the screen and returns.
  con().Type("01011992\r01011992\rydy");
  con().Keys({k::F(1)});
  DateRange range;
  redraw = 0;
  EXPECT_TRUE(SelectiveDatesReport(ctx(), redraw, range));
  EXPECT_EQ(redraw, -1);
  EXPECT_EQ(con().KeysLeft(), 0u);
  EXPECT_EQ(con().WindowTop(), 1);
  EXPECT_EQ(world.Screen().find("Only entry"), std::string::npos);
}

TEST_F(ReportScreenTest, AnEmptySelectionOnTheMonitorStillAsks) {
  int redraw = 0;
  con().Type("01011992\r01011992\ryd");
  ASSERT_TRUE(DatesReportStops(redraw));
  for (int row = 3; row <= 23; ++row) EXPECT_EQ(con().Line(row), "") << row;
  EXPECT_NE(con().Line(24).find("Do you wish to make an appointment ?"), std::string::npos);
}

// A printer that fails shows the box where the report puts it, and the
// next report works once the printer is back.
TEST_F(ReportScreenTest, APrinterFailureShowsTheBoxAndTheNextReportWorks) {
  AddKinds();
  struct Case {
    const char* keys;  // after the dates
    bool search;
    int top;
  };
  const Case cases[] = {
      {"ypn", false, 14},
      {"ypy", false, 14},
      {"kind\rp", true, 13},
  };
  for (const Case& c : cases) {
    printer.Set("|exit 1");
    // The keys of the report, then `after`.
    auto start = [&](const char* after) {
      int redraw = -1;
      if (c.search) {
        con().Type(c.keys);
        con().Type("01011992\r01011992\r");
        con().Type(after);
        SearchEvents(ctx(), redraw);
      } else {
        con().Type("01011992\r01011992\r");
        con().Type(c.keys);
        con().Type(after);
        DateRange range;
        SelectiveDatesReport(ctx(), redraw, range);
      }
      return redraw;
    };
    ASSERT_TRUE(Stops([&] { start(""); })) << c.keys;
    EXPECT_EQ(con().TextAt(c.top + 1, 45, 19), "Printer malfunction") << world.Screen();
    EXPECT_EQ(con().GetCell(c.top, 40).ch, 177);

    EXPECT_EQ(start("x"), 0) << c.keys;
    EXPECT_TRUE(BoxAreaBlank()) << c.keys << "\n" << world.Screen();
    EXPECT_EQ(con().KeysLeft(), 0u);

    printer.Set(std::nullopt);
    std::remove("LPT1.PRN");
    EXPECT_EQ(start(""), 0) << c.keys;
    EXPECT_FALSE(PrintedEvents().empty()) << c.keys;
  }
}

TEST_F(ReportScreenTest, TheSearchBoxAndItsKeys) {
  int redraw = -1;
  ASSERT_TRUE(Stops([&] { SearchEvents(ctx(), redraw); }));
  EXPECT_EQ(con().TextAt(12, 53, 19), "Serach for EVENT(S)") << world.Screen();
  EXPECT_EQ(con().GetCell(12, 53).attr, Attr(4, 15));
  EXPECT_EQ(con().TextAt(14, 51, 13), "Search for : ");
  EXPECT_EQ(con().TextAt(19, 42, 28), "ESC to Return to Report Menu");

  // The field has a row of its own, where 35 characters (and the one past
  // a full field) fit inside the box: nothing runs over its border, and
  // nothing typed reaches the output choice that follows.
  const std::string text35 = "abcdefghijklmnopqrstuvwxyz012345678";
  con().Type(text35);
  ASSERT_TRUE(Stops([&] { SearchEvents(ctx(), redraw); }));
  EXPECT_EQ(con().TextAt(16, 43, 36), text35 + " ") << world.Screen();
  EXPECT_TRUE(con().CursorVisible() && con().CursorRow() == 16 && con().CursorCol() == 78);
  EXPECT_EQ(con().GetCell(16, 80).ch, 177);
  EXPECT_EQ(con().TextAt(17, 1, 39), Blanks(39));
  // The 36th character and the key after it end the field; the output
  // choice then waits for its own key.
  con().Type(text35 + "p\r");
  ASSERT_TRUE(Stops([&] { SearchEvents(ctx(), redraw); }));
  EXPECT_EQ(con().TextAt(16, 48, 18), "Display on Monitor") << world.Screen();
  EXPECT_EQ(con().KeysLeft(), 0u);

  // Esc in the field, in the output choice and in the range each return
  // with the box area blanked; F2 edits the text afresh.
  for (const char* keys : {"\x1b", "abc\x1b", "abc\r\x1b", "abc\rp\x1b"}) {
    con().Type(keys);
    SearchEvents(ctx(), redraw);
    EXPECT_TRUE(BoxAreaBlank()) << keys;
    EXPECT_EQ(con().KeysLeft(), 0u);
  }
  con().Type("abc");
  con().Keys({k::F(2)});
  ASSERT_TRUE(Stops([&] { SearchEvents(ctx(), redraw); }));
  EXPECT_EQ(con().TextAt(16, 43, 3), "   ");
  EXPECT_EQ(ctx().LastKey, 0);
  EXPECT_FALSE(platform::FileExists("LPT1.PRN"));
}

TEST_F(ReportScreenTest, TheSearchKeepsMatchesWithoutRegardToCase) {
  testing::AddEntries(ctx(), {
      {jan1, T(9, 0), 0, "Lunch with SMITH"},
      {jan1, T(10, 0), 0, "Call Jones", " ", 0, "about smith's order"},
      {jan1 + 1, T(9, 0), 0, "Unrelated"},
      {jan1 + 40, T(9, 0), 0, "Smith outside the range"},
  });
  struct Case {
    const char* text;
    std::vector<std::string> events;
  };
  for (const Case& c : {Case{"smith", {"Lunch with SMITH", "Call Jones"}},
                        Case{"", {"Lunch with SMITH", "Call Jones", "Unrelated"}},
                        Case{"nobody", {}}}) {
    std::remove("LPT1.PRN");
    int redraw = -1;
    con().Type(std::string(c.text) + "\rP01011992\r01311992\r");
    SearchEvents(ctx(), redraw);
    EXPECT_EQ(redraw, 0);
    EXPECT_EQ(PrintedEvents(), c.events) << c.text;
    EXPECT_TRUE(BoxAreaBlank());
  }

  // On the screen, the same report, then the closing question.
  int redraw = 0;
  con().Type("smith\rd01011992\r01311992\r");
  ASSERT_TRUE(Stops([&] { SearchEvents(ctx(), redraw); }));
  EXPECT_EQ(redraw, -1);
  EXPECT_EQ(ScreenEvents(), (std::vector<std::string>{"Lunch with SMITH", "Call Jones"})) << world.Screen();
  EXPECT_EQ(con().Line(8), Blanks(28) + "about smith's order");
  EXPECT_NE(con().Line(24).find("Do you wish to make an appointment ?"), std::string::npos);
  con().Type("smith\rd01011992\r01311992\rn");
  SearchEvents(ctx(), redraw);
  EXPECT_EQ(redraw, -1);
  EXPECT_EQ(con().WindowTop(), 1);
}

// On the screen the search pauses once its count reaches 15; Esc there
// ends it without the closing question.
TEST_F(ReportScreenTest, EscAtASearchPauseEndsTheReport) {
  std::vector<testing::Entry> entries;
  for (int i = 1; i <= 12; ++i) entries.push_back({jan1, T(8, i), 0, "Entry " + std::to_string(100 + i)});
  testing::AddEntries(ctx(), entries);
  int redraw = 0;
  con().Type("\rd01011992\r01011992\r");
  ASSERT_TRUE(Stops([&] { SearchEvents(ctx(), redraw); }));
  // 1 + 2 per entry reaches 15 after the 7th entry.
  EXPECT_EQ(ScreenEvents().size(), 7u) << world.Screen();
  EXPECT_EQ(con().Line(24), "");

  con().Type("\rd01011992\r01011992\r\x1b");
  SearchEvents(ctx(), redraw);
  EXPECT_EQ(redraw, -1);
  EXPECT_EQ(con().KeysLeft(), 0u);
  EXPECT_EQ(con().WindowTop(), 1);
  EXPECT_TRUE(BoxAreaBlank());
  EXPECT_EQ(world.Screen().find("Do you wish"), std::string::npos);
}

}  // namespace
}  // namespace pelm
