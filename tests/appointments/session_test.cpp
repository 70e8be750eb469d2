// The appointment session on the headless console: whole journeys through
// the add and edit forms, with the rows of table "Time" checked afterwards.
#include "appointments/session.h"

#include <gtest/gtest.h>

#include "appointments/calendar.h"
#include "dates/date_fields.h"
#include "model/text.h"
#include "platform/keys.h"
#include "support/world.h"

namespace pelm {
namespace {

namespace k = platform::keys;
using testing::T;

class SessionTest : public testing::ScreenTest {
 protected:
  const DaySerial day = SerialOf(2026, 12, 22);  // a Tuesday

  // Runs the session from its first mode ("Y" adds) to its end.
  std::string Run(std::string mode) {
    ctx().LastKey = 0;
    AppointmentSession(ctx(), mode);
    EXPECT_EQ(ctx().LastKey, 0);
    return mode;
  }
  // Runs it with the keys scripted so far and stops at the next key wait.
  void RunUntilKeysRunOut(std::string mode) {
    ctx().LastKey = 0;
    ASSERT_TRUE(testing::StopsForAKey([&] { AppointmentSession(ctx(), mode); })) << con().Screen();
  }
  void Type(std::string_view text) { con().Type(text); }
  void Key(platform::Key key) { con().Key(key); }
  std::vector<store::AppointmentRecord> All() { return testing::ReadAll(ctx()); }
};

TEST_F(SessionTest, TheTwoModesHaveTheirTitleBarsAndKeyLines) {
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().TextAt(1, 8, 12), "Appointments");
  EXPECT_EQ(con().TextAt(1, 38, 6), " Edit ");
  EXPECT_EQ(con().TextAt(1, 63, 12), "ALT+H = Help");
  EXPECT_EQ(con().GetCell(1, 1).attr, platform::Attr(15, 5));
  EXPECT_EQ(con().TextAt(21, 19, 43), "F1 - End Session, F2 - Start Over, F3 - Add");
  EXPECT_EQ(con().TextAt(22, 14, 52), "F7 - Committ, F8 - Previous, F9 - Next, F10 - Delete");
  EXPECT_EQ(con().GetCell(22, 14).attr, platform::Attr(10, 1));
  EXPECT_EQ(con().TextAt(4, 10, 6), "Date :");
  EXPECT_EQ(con().TextAt(6, 45, 10), "Duration :");
  EXPECT_EQ(con().TextAt(12, 9, 7), "Event :");
  EXPECT_EQ(con().TextAt(16, 4, 12), "Comment #2 :");

  Key(k::F(3));
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().TextAt(1, 38, 5), " Add ");
  EXPECT_EQ(con().GetCell(1, 1).attr, platform::Attr(15, 12));
  EXPECT_EQ(con().Line(21), "");
  EXPECT_EQ(con().TextAt(22, 10, 57), "F1- End Session, F2 - Start Over, F3 - Edit, F7 - Committ");
  EXPECT_EQ(ctx().SessionMode, " Add ");
}

TEST_F(SessionTest, AddWarnsOfAConflictShowsTheDayAndCommits) {
  testing::AddEntries(ctx(), {{day, T(9, 0), T(1, 0), "Staff meeting"}, {day, T(12, 0), 0, "Lunch"}});
  Type("12222026\r");
  Type("9.30a\r");
  RunUntilKeysRunOut("Y");
  EXPECT_EQ(con().TextAt(4, 17, 26), Pad("Tuesday, Dec  22,  2026", 26));
  EXPECT_EQ(con().TextAt(6, 17, 10), "9:30 A. M.");
  EXPECT_EQ(con().TextAt(2, 62, 19), Blanks(19)) << "the ALT+V hint is gone from the Duration field";

  Type("12222026\r9.30a\r1.00\r");
  RunUntilKeysRunOut("Y");
  EXPECT_EQ(con().TextAt(6, 57, 5), "1 Hr ");
  EXPECT_EQ(con().TextAt(18, 15, 18), "Potential Conflict");
  EXPECT_EQ(con().TextAt(19, 20, 13), "Staff meeting");

  Type("12222026\r9.30a\r1.00\r ");
  RunUntilKeysRunOut("Y");
  EXPECT_EQ(con().TextAt(18, 19, 42), "Do you wish to VIEW APPOINTMENTS (Y) (N) ?");
  EXPECT_EQ(con().GetCell(18, 19).attr, platform::Attr(12, 1));

  Type("12222026\r9.30a\r1.00\r y");
  RunUntilKeysRunOut("Y");
  EXPECT_EQ(RTrim(con().TextAt(14, 24, 50)), "Staff meeting");
  EXPECT_EQ(RTrim(con().TextAt(15, 24, 50)), "Lunch");

  // The view steps to the next day, which becomes the entry's date.
  con().ResetBells();
  Type("12222026\r9.30a\r1.00\r y");
  Key(k::F(9));
  Key(k::Esc);
  Type("3\r\rReview\rBring notes");
  Key(k::F(7));
  Key(k::F(1));
  EXPECT_EQ(Run("Y"), "n");
  EXPECT_EQ(con().Bells(), 1) << "the conflict box";

  auto all = All();
  ASSERT_EQ(all.size(), 3u);
  const store::AppointmentRecord& added = all[2];
  EXPECT_EQ(added.DATE, day + 1);
  EXPECT_EQ(added.TIME, T(9, 30));
  EXPECT_EQ(added.DURATION, T(1, 0));
  EXPECT_EQ(added.DATE - added.LEAD, 3);
  EXPECT_EQ(added.MERIDIAN, " ");
  EXPECT_EQ(RTrim(added.EVENT), "Review");
  EXPECT_EQ(RTrim(added.COMMENT1), "Bring notes");
}

TEST_F(SessionTest, AddWithoutATimeSkipsTheDurationAndLeavesNoLead) {
  Type("12222026\r0\r");  // a single 0: no time, no Duration field
  Type("\r\rHoliday");     // Lead empty, Perm empty, Event
  Key(k::F(7));
  Type("12232026\r2.\r\r");  // a second entry in a row: 2 P.M., no duration
  Key(k::Down);             // Lead left empty with Down
  Type("\r");
  Key(k::Up);  // Event: back to Perm
  Type("p\r");  // Perm; then the Event field
  Type("Review");
  Key(k::Down);
  Key(k::Down);
  Type("Typed last");
  Key(k::F(7));  // straight from Comment #2
  Key(k::Esc);
  EXPECT_EQ(Run("Y"), "n");

  auto all = All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].TIME, 0);
  EXPECT_EQ(all[0].DURATION, 0);
  EXPECT_EQ(all[0].LEAD, all[0].DATE);
  EXPECT_EQ(RTrim(all[0].EVENT), "Holiday");
  EXPECT_EQ(all[1].TIME, T(14, 0));
  EXPECT_EQ(all[1].LEAD, all[1].DATE);
  EXPECT_EQ(all[1].MERIDIAN, "P");
  EXPECT_EQ(RTrim(all[1].EVENT), "Review");
  EXPECT_EQ(RTrim(all[1].COMMENT2), "Typed last");
}

// "No time" is ParseTime's answer: "a9.30" is 9:30 A.M. and asks for a
// duration; "12.30a" is half past midnight.
TEST_F(SessionTest, AddTakesTheTypedTimeAsItIsEchoed) {
  Type("12222026\ra9.30\r0.45\r\r\rBreakfast");
  Key(k::F(7));
  Type("12222026\r12.30a\r\r\r\rLate call");
  Key(k::F(7));
  Type("12222026\r12.00a\r");  // midnight exactly: refused
  RunUntilKeysRunOut("Y");
  EXPECT_EQ(con().TextAt(19, 30, 19), "Invalid Time Format");
  auto all = All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].TIME, T(0, 30));
  EXPECT_EQ(all[0].DURATION, 0);
  EXPECT_EQ(RTrim(all[0].EVENT), "Late call");
  EXPECT_EQ(all[1].TIME, T(9, 30));
  EXPECT_EQ(all[1].DURATION, T(0, 45));
  EXPECT_EQ(RTrim(all[1].EVENT), "Breakfast");

  // Opened again, half past midnight shows as 12:30 A.M.
  Key(k::F(1));
  Run("Y");
  Type("12222026\r0\r");
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().TextAt(6, 17, 11), "12:30 A. M.");
}

TEST_F(SessionTest, AddRefusesBadValuesAndOffersTheTypedTextAfterHelp) {
  Type("1222");
  Key(k::AltH);   // the help box for the Date field
  RunUntilKeysRunOut("Y");
  EXPECT_NE(con().Screen().find("Date of the entry"), std::string::npos) << con().Screen();

  Type("1222");
  Key(k::AltH);
  Key(k::Space);  // closes it; the field holds 1222 again
  Key(k::End);
  Type("2026\r");
  Type("930\r");  // no "."
  RunUntilKeysRunOut("Y");
  EXPECT_EQ(con().TextAt(4, 17, 26), Pad("Tuesday, Dec  22,  2026", 26)) << "1222, then 2026";
  EXPECT_EQ(con().TextAt(19, 30, 19), "Invalid Time Format");
  EXPECT_EQ(con().TextAt(6, 17, 9), Blanks(9)) << "the refused text is gone";

  con().ResetBells();
  Type("12222026\r11.30\r0.30\r");
  RunUntilKeysRunOut("Y");
  EXPECT_EQ(con().TextAt(18, 20, 26), "Duration is too long . . .");
  EXPECT_EQ(con().Bells(), 1);

  Type("12222026\r11.30\r0.30\r0.29\r400\r");
  RunUntilKeysRunOut("Y");
  EXPECT_EQ(con().TextAt(18, 20, 26), Blanks(26)) << "a good duration blanks the messages";
  EXPECT_EQ(con().TextAt(19, 31, 17), "Invalid Lead Time");

  Type("12222026\r11.30\r0.30\r0.29\r400\r\rx\r");
  Type("Late");
  Key(k::F(7));
  RunUntilKeysRunOut("Y");
  EXPECT_EQ(con().TextAt(19, 34, 12), "Invalid PERM");
  EXPECT_TRUE(All().empty());
}

// A kind typed to the full length the field editor allows is refused at
// the commit; the Perm field it lands in must still take a new kind.
TEST_F(SessionTest, ARefusedKindOfThreeCharactersCanBeTypedOver) {
  testing::AddEntries(ctx(), {{day, T(9, 0), 0, "Existing"}});
  Type("12222026\r2.\r\r\rxyz\rParty");  // add: no duration, no lead
  Key(k::F(7));                          // Invalid PERM; the cursor is on Perm
  Type("p");                             // over the "x"; Del takes the rest
  Key(k::Del);
  Type("\r");
  Key(k::F(7));
  Key(k::F(3));
  Type("12222026\r9.a\r\r\r\r\rxyz\r");  // edit the existing entry the same way
  Key(k::F(7));
  Type("t");
  Key(k::Del);
  Type("\r");
  Key(k::F(7));
  Key(k::F(1));
  Run("Y");
  auto all = All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(RTrim(all[0].EVENT), "Existing");
  EXPECT_EQ(all[0].MERIDIAN, "T");
  EXPECT_EQ(RTrim(all[1].EVENT), "Party");
  EXPECT_EQ(all[1].MERIDIAN, "P");
}

TEST_F(SessionTest, EveryFieldShowsItsOwnHelp) {
  testing::AddEntries(ctx(), {{day, T(9, 0), 0, "Existing"}});
  struct Case {
    const char* mode;
    const char* keys;  // typed before ALT+H
    const char* heading;
  };
  const Case cases[] = {
      {"", "", "Finding an entry"},
      {"", "12222026\r", "Time to look for"},
      {"", "12222026\r9.a\r", "Date of the entry"},
      {"", "12222026\r9.a\r\r", "Time of the entry"},
      {"", "12222026\r9.a\r\r\r", "Duration of the entry"},
      {"", "12222026\r9.a\r\r\r\r", "Lead days"},
      {"", "12222026\r9.a\r\r\r\r\r", "Kind of entry"},
      {"", "12222026\r9.a\r\r\r\r\r\r", "Event and comments"},
      {"", "12222026\r9.a\r\r\r\r\r\r\r\r", "Event and comments"},
      {"Y", "", "Date of the entry"},
      {"Y", "12222026\r", "Time of the entry"},
      {"Y", "12222026\r11.a\r", "Duration of the entry"},
      {"Y", "12222026\r11.a\r\r", "Lead days"},
      {"Y", "12222026\r11.a\r\r\r", "Kind of entry"},
      {"Y", "12222026\r11.a\r\r\r\r", "Event and comments"},
  };
  for (const Case& c : cases) {
    Type(c.keys);
    Key(k::AltH);
    RunUntilKeysRunOut(c.mode);
    EXPECT_NE(con().Screen().find(c.heading), std::string::npos) << c.mode << "/" << c.keys << con().Screen();
  }
}

TEST_F(SessionTest, AltVInTheTimeFieldMovesTheDate) {
  Type("12222026\r");
  Key(k::AltV);
  Key(k::F(9));
  Key(k::F(9));
  Key(k::Esc);
  RunUntilKeysRunOut("Y");
  EXPECT_EQ(con().TextAt(4, 17, 26), Pad("Thursday, Dec  24,  2026", 26));
  EXPECT_EQ(con().GetCell(1, 63).attr, platform::Attr(15, 12));

  Type("12222026\r");
  Key(k::AltV);
  Key(k::F(9));
  Key(k::F(9));
  Key(k::Esc);
  Type("9.a\r\r\r\rParty");
  Key(k::F(7));
  Key(k::F(1));
  Run("Y");
  auto all = All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].DATE, day + 2);
  EXPECT_EQ(all[0].TIME, T(9, 0));
}

TEST_F(SessionTest, FromANameCardTheEventIsTheCardsName) {
  ctx().CurrentName = "Jane Smith";
  Type("12222026\r2.\r\r\r\r");  // date, time, no duration, no lead, Perm
  Type("Lunch at noon");        // lands in Comment #1: the Event field is passed over
  Key(k::F(7));
  Key(k::F(1));
  Run("Y");
  auto all = All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(RTrim(all[0].EVENT), "Jane Smith");
  EXPECT_EQ(RTrim(all[0].COMMENT1), "Lunch at noon");
}

TEST_F(SessionTest, ADocumentedContactIsStoredOnceAndTheSessionReturns) {
  ctx().CurrentName = "Jane Smith";
  ctx().DocumentFlag = -1;
  Type("Called about the invoice");
  Key(k::F(7));  // nothing after it: the session must return by itself
  EXPECT_EQ(Run("Y"), "n");
  EXPECT_EQ(ctx().DocumentFlag, 0);
  EXPECT_EQ(con().TextAt(4, 17, 23), "Tuesday, Dec  22,  2026");
  EXPECT_EQ(con().TextAt(6, 17, 11), "9:05 A. M. ");

  auto all = All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].MERIDIAN, "D");
  EXPECT_EQ(all[0].DATE, day);
  EXPECT_EQ(all[0].TIME, T(9, 5));
  EXPECT_EQ(all[0].DURATION, 0);
  EXPECT_EQ(all[0].LEAD, day);
  EXPECT_EQ(RTrim(all[0].EVENT), "Jane Smith");
  EXPECT_EQ(RTrim(all[0].COMMENT1), "Called about the invoice");

  // The edit form shows it but refuses to edit it; F10 deletes it.
  ctx().CurrentName.clear();
  Type("\r");
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().TextAt(21, 24, 32), "This is a Documented Appointment");
  EXPECT_EQ(con().TextAt(22, 29, 21), "No editing is Allowed");
  EXPECT_EQ(con().TextAt(23, 16, 47), "Press F-10 to DELETE, any other key to continue");

  Type("\rx\r");  // any other key: back to the date prompt, nothing changed
  Key(k::F(10));
  Key(k::F(1));
  Run("");
  EXPECT_TRUE(All().empty());
}

TEST_F(SessionTest, EditBrowsesWrapsAndDeletes) {
  testing::AddEntries(ctx(), {{day - 1, T(9, 0), 0, "A"},
                              {day, T(10, 0), T(0, 45), "B", "P", 5},
                              {day, T(14, 0), 0, "C"},
                              {day + 1, T(8, 0), 0, "D"}});
  Type("12222026\r0\r");  // the first entry on or after 22 December
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().TextAt(4, 17, 23), "Tuesday, Dec  22,  2026");
  EXPECT_EQ(con().TextAt(6, 17, 11), "10:00 A. M.");
  EXPECT_EQ(con().TextAt(6, 57, 10), " 45 Mins. ");
  EXPECT_EQ(con().TextAt(8, 17, 8), " 5  Days");
  EXPECT_EQ(con().TextAt(10, 17, 1), "P");
  EXPECT_EQ(con().TextAt(12, 17, 2), "B ");

  con().ResetBells();
  Type("12222026\r0\r");
  Key(k::F(9));  // C, in the Date field
  Key(k::F(9));  // D
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().TextAt(12, 17, 2), "D ");
  EXPECT_EQ(con().TextAt(6, 17, 10), "8:00 A. M.");
  EXPECT_EQ(con().TextAt(8, 17, 8), Blanks(8)) << "nothing of B's lead stays";
  EXPECT_EQ(con().TextAt(10, 17, 1), " ");

  Type("12222026\r0\r");
  Key(k::F(9));
  Key(k::F(9));
  Key(k::F(9));  // past the last: bell, the first
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().TextAt(12, 17, 2), "A ");
  EXPECT_EQ(con().Bells(), 1);
  Type("12222026\r0\r");
  Key(k::F(9));
  Key(k::F(9));
  Key(k::F(9));
  Key(k::F(8));  // before the first: bell, the last
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().TextAt(12, 17, 2), "D ");

  // Delete C; the date prompt comes back and F9 shows the entry after it.
  Type("12222026\r0\r");
  Key(k::F(9));
  Key(k::F(10));
  Key(k::F(9));
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().TextAt(12, 17, 2), "D ");
  EXPECT_EQ(testing::EventsOf(All()), (std::vector<std::string>{"A", "B", "D"}));
}

TEST_F(SessionTest, TheDatePromptRefusesAndFindsNothingWithABell) {
  Type("\r");  // an empty table
  Type("13012026\r");
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().TextAt(19, 30, 19), "Invalid Date Format");
  EXPECT_EQ(con().Bells(), 2);

  testing::AddEntries(ctx(), {{day, T(9, 0), 0, "Only"}});
  con().ResetBells();
  Key(k::F(10));  // no entry on the screen: nothing to delete
  Type("12312100\r11.59\r");  // after the last entry
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().Bells(), 2);
  EXPECT_EQ(con().TextAt(4, 17, 26), Blanks(26));
  EXPECT_EQ(con().TextAt(6, 17, 26), Blanks(26));
  EXPECT_EQ(All().size(), 1u);
}

TEST_F(SessionTest, EditChangesTheLowerFieldsAndChecksConflictsOnlyForNewTimes) {
  testing::AddEntries(ctx(), {{day, T(9, 0), T(1, 0), "Staff meeting"},
                              {day, T(9, 30), T(0, 30), "Call", "P", 5, "old note"}});
  // Only the lower fields: no conflict check, although the two overlap.
  Type("12222026\r9.30a\r");
  Type("\r\r\r");  // date, time, duration kept
  Key(k::F(4));    // Lead: no lead; on to Perm
  Key(k::F(4));    // Perm: blank; on to Event
  Type("\r");
  Key(k::F(4));  // Comment #1 blanked
  Type("\rnew note");
  Key(k::F(7));
  Key(k::F(1));
  Run("");
  EXPECT_EQ(con().Bells(), 0);
  auto all = All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].LEAD, all[1].DATE);
  EXPECT_EQ(all[1].MERIDIAN, " ");
  EXPECT_EQ(RTrim(all[1].COMMENT1), "");
  EXPECT_EQ(RTrim(all[1].COMMENT2), "new note");

  // A new duration runs the check: the meeting covers the start.
  Type("12222026\r9.30a\r\r\r0.45\r");
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().TextAt(18, 15, 18), "Potential Conflict");
  EXPECT_EQ(con().TextAt(19, 20, 13), "Staff meeting");

  Type("12222026\r9.30a\r\r\r0.45\r n7\r");  // box, no view, lead 7 days
  Key(k::F(7));
  Key(k::F(1));
  Run("");
  all = All();
  EXPECT_EQ(all[1].DURATION, T(0, 45));
  EXPECT_EQ(all[1].DATE - all[1].LEAD, 7);
}

// The Time field of the edit form: "no time" is ParseTime's own answer,
// and 12 with an A is the hour after midnight.
TEST_F(SessionTest, EditTakesTheTypedTimeAsItIsEchoed) {
  struct Case {
    const char* typed;
    std::int32_t time, duration;
    const char* shown;  // the Time field after the entry
  };
  const Case cases[] = {
      {"a9.30", T(9, 30), T(1, 0), "9:30 A. M."},  // an A before the digits
      {"9.30a", T(9, 30), T(1, 0), "9:30 A. M."},
      {"12.30a", T(0, 30), T(1, 0), "12:30 A. M."},
      {"0.30a", T(0, 30), T(1, 0), "12:30 A. M."},  // one time, one form
      {".30a", T(0, 30), T(1, 0), "12:30 A. M."},
      {"09.05a", T(9, 5), T(1, 0), "9:05 A. M."},
      {"10.15", T(22, 15), T(1, 0), "10:15 P. M."},
      {"0", 0, 0, ""},                        // no time: no duration either
      {"", T(14, 0), T(1, 0), "2:00 P. M."},  // the time shown stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    testing::World w;
    testing::AddEntries(w.ctx(), {{day, T(14, 0), T(1, 0), "Call"}});
    w.con().Type("12222026\r2.\r\r").Type(c.typed).Type("\r");
    std::string mode;
    ASSERT_TRUE(testing::StopsForAKey([&] { AppointmentSession(w.ctx(), mode); }));
    EXPECT_EQ(RTrim(w.con().TextAt(6, 17, 22)), c.shown);
    EXPECT_EQ(w.con().Bells(), 0);
    // Again, through the Duration field (passed over without a time) and
    // F7 in the Lead field.
    w.con().Type("12222026\r2.\r\r").Type(c.typed).Type(c.time == 0 ? "\r" : "\r\r");
    w.con().Key(k::F(7)).Key(k::F(1));
    w.ctx().LastKey = 0;
    AppointmentSession(w.ctx(), mode);
    auto all = testing::ReadAll(w.ctx());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].TIME, c.time);
    EXPECT_EQ(all[0].DURATION, c.duration);
  }
}

TEST_F(SessionTest, EditRefusesMidnightAndAnEntryThatWouldRunPastIt) {
  testing::AddEntries(ctx(), {{day, T(14, 0), T(1, 0), "Call"}});
  Type("12222026\r2.\r\r12.00a\r");
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().TextAt(19, 30, 19), "Invalid Time Format");
  EXPECT_EQ(con().TextAt(6, 17, 22), Pad("2:00 P. M.", 22)) << "the time held is shown again";
  EXPECT_TRUE(con().CursorVisible() && con().CursorRow() == 6 && con().CursorCol() == 17);

  // 11:30 P.M. with the stored hour would end the next day: F7 in the Time
  // field stops at the Duration field with the end-of-day lines.
  con().ResetBells();
  Type("12222026\r2.\r\r11.30");
  Key(k::F(7));
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().TextAt(18, 20, 26), "Duration is too long . . .");
  EXPECT_EQ(con().Bells(), 1);
  EXPECT_TRUE(con().CursorRow() == 6 && con().CursorCol() == 57);
  Type("12222026\r2.\r\r11.30");
  Key(k::F(7));
  Key(k::F(7));  // the stored hour, refused again
  Type("0.15");
  Key(k::F(7));
  Key(k::F(1));
  Run("");
  auto all = All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].TIME, T(23, 30));
  EXPECT_EQ(all[0].DURATION, T(0, 15));
}

// F7 in the date, time or duration field takes that field's entry as Enter
// would, with its checks, and commits; the other fields keep their values.
TEST_F(SessionTest, F7InTheDateTimeOrDurationFieldCommitsWhatWasTyped) {
  struct Case {
    const char* keys_before_f7;  // after the entry was found
    DaySerial date;
    std::int32_t time, duration;
  };
  const Case cases[] = {
      {"12292026", day + 7, T(14, 0), T(1, 0)},
      {"\r4.15", day, T(16, 15), T(1, 0)},
      {"\r\r1.30", day, T(14, 0), T(1, 30)},
      {"\r\r", day, T(14, 0), T(1, 0)},  // an empty duration is the stored one
      {"\r0", day, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys_before_f7);
    testing::World w;
    testing::AddEntries(w.ctx(), {{day, T(14, 0), T(1, 0), "Call", " ", 2, "note"}});
    w.con().Type("12222026\r2.\r").Type(c.keys_before_f7);
    w.con().Key(k::F(7)).Key(k::F(1));
    std::string mode;
    AppointmentSession(w.ctx(), mode);
    EXPECT_EQ(w.con().Bells(), 0);
    auto all = testing::ReadAll(w.ctx());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].DATE, c.date);
    EXPECT_EQ(all[0].TIME, c.time);
    EXPECT_EQ(all[0].DURATION, c.duration);
    EXPECT_EQ(all[0].DATE - all[0].LEAD, 2) << "the lead days stay";
    EXPECT_EQ(RTrim(all[0].EVENT), "Call");
    EXPECT_EQ(RTrim(all[0].COMMENT1), "note");
  }

  // The checks still run: a bad date is refused and asked again, and a new
  // span that overlaps another entry shows the conflict and the question.
  testing::AddEntries(ctx(), {{day, T(9, 0), T(1, 0), "Staff meeting"},
                              {day, T(14, 0), T(1, 0), "Call"}});
  Type("12222026\r2.\r13402026");
  Key(k::F(7));
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().TextAt(19, 30, 19), "Invalid Date Format");
  Type("12222026\r2.\r\r9.30a");
  Key(k::F(7));
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().TextAt(18, 15, 18), "Potential Conflict");
  Type("12222026\r2.\r\r9.30a");
  Key(k::F(7));
  Type(" n");  // the box, then no day view
  Key(k::F(1));
  Run("");
  auto all = All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].TIME, T(9, 30));
  EXPECT_EQ(RTrim(all[1].EVENT), "Call");
}

// F8 and F9 have no use in the lower fields and ring the bell; the field
// is read again with the text it held, shown as it is held.
TEST_F(SessionTest, ARefusedKeyInAFieldLeavesItsTextAsShown) {
  testing::AddEntries(ctx(), {{day, T(9, 0), 0, "Staff meeting"}});
  Type("12222026\r9.a\r\r\r\r\r\r");  // to the Event field
  Type("Board");
  Key(k::F(9));  // refused
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().Bells(), 1);
  EXPECT_EQ(con().TextAt(12, 17, 15), "Staff meeting  ");

  Type("12222026\r9.a\r\r\r\r\r\rBoard");
  Key(k::F(9));
  Key(k::End);
  Type(" at ten");
  Key(k::F(7));
  Key(k::F(1));
  Run("");
  auto all = All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(RTrim(all[0].EVENT), "Staff meeting at ten");

  // F10 at the date prompt, where nothing is on the screen to delete.
  Type("1222");
  Key(k::F(10));
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().TextAt(4, 17, 9), Blanks(9)) << "the prompt shows the empty field it holds";
}

// The lead is a number of days before the entry: an entry moved to
// another day without a new lead keeps that number, whichever way it
// moves, and a lead typed with the move counts from the new date.
TEST_F(SessionTest, AnEntryMovedToAnotherDayKeepsItsLeadDays) {
  struct Case {
    const char* new_date;
    const char* lead;  // typed in the Lead field
    DaySerial date;
    int lead_days;
  };
  const Case cases[] = {
      {"12292026", "", day + 7, 3},
      {"12102026", "", day - 12, 3},  // earlier than the day it was announced from
      {"12292026", "5", day + 7, 5},
      {"", "", day, 3},
  };
  for (const Case& c : cases) {
    testing::World w;
    testing::AddEntries(w.ctx(), {{day, T(9, 0), 0, "Dentist", " ", 3}});
    w.con().Type("12222026\r9.a\r");
    w.con().Type(c.new_date).Type("\r\r\r").Type(c.lead).Type("\r");
    w.con().Key(k::F(7)).Key(k::F(1));
    std::string mode;
    AppointmentSession(w.ctx(), mode);
    auto all = testing::ReadAll(w.ctx());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].DATE, c.date) << c.new_date;
    EXPECT_EQ(all[0].DATE - all[0].LEAD, c.lead_days) << c.new_date << " lead " << c.lead;
  }
}

// A character without a code page 437 form is typed as its nearest form
// where the field has room for it; where it has not, the key beeps.
TEST_F(SessionTest, TypedCharactersBeyondCodePage437AreTypedAsTheirNearestForm) {
  auto type = [&](std::u32string_view text) {
    for (char32_t c : text) Key(c < 128 ? platform::Key::Char(static_cast<int>(c)) : platform::KeyOfCharacter(c));
  };
  Type("12222026\r9.a\r\r\r\r");  // date, time; no duration, lead, kind
  type(U"Dentist Dr. M\u00fcller \u2013 checkup\r");
  type(U"Bring X-rays \u20ac20 copay");
  RunUntilKeysRunOut("Y");
  EXPECT_EQ(RTrim(con().TextAt(12, 17, 50)), "Dentist Dr. M\x81ller - checkup");
  EXPECT_EQ(RTrim(con().TextAt(14, 17, 50)), "Bring X-rays EUR20 copay");
  EXPECT_EQ(con().Bells(), 0);

  // The kind takes two characters: "EUR" does not fit, and only beeps.
  Type("12222026\r9.a\r\r\r");
  type(U"\u20ac");
  RunUntilKeysRunOut("Y");
  EXPECT_EQ(con().Bells(), 1);
  EXPECT_EQ(con().TextAt(10, 17, 3), Blanks(3));

  Type("12222026\r9.a\r\r\r\r");
  type(U"Dentist Dr. M\u00fcller \u2013 checkup\r");
  type(U"Bring X-rays \u20ac20 copay");
  Key(k::F(7));
  Key(k::F(1));
  Run("Y");
  auto all = All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(RTrim(all[0].EVENT), "Dentist Dr. M\x81ller - checkup");
  EXPECT_EQ(RTrim(all[0].COMMENT1), "Bring X-rays EUR20 copay");
}

// No lead begins before 1 January 1980, the calendar's first day. Both
// forms refuse such a lead with "Invalid Lead Time" and ask for it again
// (an empty entry then means no lead); a good one is stored.
TEST_F(SessionTest, NoLeadBeginsBeforeTheFirstDayOf1980) {
  struct Case {
    const char* date;
    const char* lead;
    int stored;  // lead days; 0 after a refusal
  };
  const Case cases[] = {
      {"01011980", "1", 0}, {"01011980", "0", 0}, {"01021980", "1", 1},
      {"01021980", "2", 0}, {"01031980", "2", 2}, {"01031980", "3", 0},
  };
  for (const Case& c : cases) {
    for (bool edit : {false, true}) {
      SCOPED_TRACE(std::string(c.date) + " lead " + c.lead + (edit ? " in the edit form" : ""));
      testing::World w;
      const bool refused = c.stored == 0 && std::string(c.lead) != "0";
      if (edit) {
        testing::AddEntries(w.ctx(), {{DateToSerial(w.ctx(), c.date), T(9, 0), 0, "Call"}});
        w.con().Type(c.date).Type("\r9.a\r\r\r\r");  // found; date, time, duration kept
      } else {
        w.con().Type(c.date).Type("\r9.a\r\r");
      }
      w.con().Type(c.lead).Type("\r");
      std::string mode = edit ? "" : "Y";
      ASSERT_TRUE(testing::StopsForAKey([&] { AppointmentSession(w.ctx(), mode); })) << w.Screen();
      EXPECT_EQ(w.con().TextAt(19, 31, 17), refused ? "Invalid Lead Time" : Blanks(17));
      EXPECT_EQ(w.con().CursorRow(), refused ? 8 : 10) << "the Lead field is asked again";

      if (edit) {
        w.con().Type(c.date).Type("\r9.a\r\r\r\r").Type(c.lead).Type("\r");
        w.con().Key(k::F(7));
      } else {
        w.con().Type(c.date).Type("\r9.a\r\r").Type(c.lead).Type("\r");
        if (refused) w.con().Type("\r");
        w.con().Type("\rCall").Key(k::F(7));
      }
      w.con().Key(k::F(1));
      mode = edit ? "" : "Y";
      w.ctx().LastKey = 0;
      AppointmentSession(w.ctx(), mode);
      auto all = testing::ReadAll(w.ctx());
      ASSERT_EQ(all.size(), 1u);
      EXPECT_EQ(all[0].DATE - all[0].LEAD, c.stored);
    }
  }

  // An entry moved to an earlier day keeps its lead days, unless they would
  // begin before 1980: F7 is then refused and the cursor goes to the lead.
  testing::AddEntries(ctx(), {{SerialOf(1980, 1, 10), T(9, 0), 0, "Dentist", " ", 3}});
  Type("01101980\r9.a\r01021980\r\r\r");
  Key(k::F(7));
  RunUntilKeysRunOut("");
  EXPECT_EQ(con().TextAt(19, 31, 17), "Invalid Lead Time");
  EXPECT_TRUE(con().CursorRow() == 8 && con().CursorCol() == 17);
  Type("01101980\r9.a\r01021980\r\r\r");
  Key(k::F(7));
  Type("1");
  Key(k::F(7));
  Key(k::F(1));
  Run("");
  auto all = All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].DATE, SerialOf(1980, 1, 2));
  EXPECT_EQ(all[0].DATE - all[0].LEAD, 1);
}

TEST_F(SessionTest, AnEditRewritesTheOpenedEntryAmongEqualKeys) {
  // Three entries with the same date, time and event: only their record
  // identity tells them apart.
  testing::AddEntries(ctx(), {{day, T(9, 0), 0, "Same", " ", 0, "one"},
                              {day, T(9, 0), 0, "Same", " ", 0, "two"},
                              {day, T(9, 0), 0, "Same", " ", 0, "three"}});
  Type("12222026\r9.a\r");
  Key(k::F(9));  // the second
  Type("\r\r\r\r\r\r\r");
  Type("edited");
  Key(k::F(7));
  Key(k::F(1));
  Run("");
  auto all = All();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(RTrim(all[0].COMMENT1), "one");
  EXPECT_EQ(RTrim(all[1].COMMENT1), "two");
  EXPECT_EQ(RTrim(all[1].COMMENT2), "edited");
  EXPECT_EQ(RTrim(all[2].COMMENT1), "three");
  EXPECT_EQ(RTrim(all[0].COMMENT2) + RTrim(all[2].COMMENT2), "");
}

}  // namespace
}  // namespace pelm
