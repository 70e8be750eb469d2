// The appointment rules: typed times, durations and leads, the time,
// duration and date texts, and the outcome codes of the two commits.
#include "model/entry_rules.h"

#include <gtest/gtest.h>

#include <limits>

#include "appointments/calendar.h"
#include "appointments/entry_fields.h"
#include "model/text.h"
#include "shell/screen.h"
#include "support/world.h"

namespace pelm {
namespace {

using testing::T;

// Two kinds of refusal share kInvalid: text of the wrong shape ("930", "9.3.0", empty) also asks
// for the bell, while a well-formed time out of range ("13.00", "9.60") or exactly midnight
// returns without it. A row added here has to settle the bell as well as the value.
TEST(AppointmentRules, ParseTimeReadsTheTypedTime) {
  struct Case {
    const char* text;
    std::int32_t value;
    const char* echo;
    bool bell;
  };
  // Without an A the hour counts from noon, so "9.30" becomes 9 + 12 = 21:30, while "0.30" and
  // "12.30" both mean 12:30 P.M. With an A, 12 and 0 both mean hour 0.
  const Case cases[] = {
      {"12.00", T(12, 0), "12:00 P. M.", false},  // noon
      // Twelve with an A is the hour after midnight, as its echo says;
      // midnight exactly would read as no time and is refused.
      {"12.30a", T(0, 30), "12:30 A. M.", false},
      {"12.01A", T(0, 1), "12:01 A. M.", false},
      {"12.59a", T(0, 59), "12:59 A. M.", false},
      // The echo is the value as stored times are shown: one form for
      // every way of typing it.
      {"0.30a", T(0, 30), "12:30 A. M.", false},
      {".30a", T(0, 30), "12:30 A. M.", false},
      {"00.30A", T(0, 30), "12:30 A. M.", false},
      {"12.00a", kInvalid, "", false},
      {"12.a", kInvalid, "", false},
      {"0.00a", kInvalid, "", false},
      {"0.30", T(12, 30), "12:30 P. M.", false},
      {".5", T(12, 50), "12:50 P. M.", false},
      // An A anywhere, a letter before the digits included.
      {"a9.30", T(9, 30), "9:30 A. M.", false},
      {"9.30", T(21, 30), "9:30 P. M.", false},    // no A: P.M.
      {"9.30a", T(9, 30), "9:30 A. M.", false},
      {"9.3A", T(9, 30), "9:30 A. M.", false},     // one digit is tens of minutes
      {"12.5", T(12, 50), "12:50 P. M.", false},
      {"9.05am", T(9, 5), "9:05 A. M.", false},
      {"09.05A", T(9, 5), "9:05 A. M.", false},
      {"7.", T(19, 0), "7:00 P. M.", false},       // no minute digits
      {"0", kNoTime, "", false},                   // a single 0: no time
      {"930", kInvalid, "", true},                 // no "."
      {"9.3.0", kInvalid, "", true},               // two "."
      {"", kInvalid, "", true},
      {"13.00", kInvalid, "", false},              // hour above 12
      {"9.60", kInvalid, "", false},               // minutes above 59
      {"9.075", kInvalid, "", false},
  };
  for (const Case& c : cases) {
    TimeEntry t = ParseTimeText(c.text);
    EXPECT_EQ(t.value, c.value) << c.text;
    EXPECT_EQ(t.echo, c.echo) << c.text;
    EXPECT_EQ(t.bell, c.bell) << c.text;
    // Guards against state kept between calls: the same text must not read differently the second
    // time.
    EXPECT_EQ(ParseTimeText(c.text).value, t.value) << "a second call gives the same";
  }
}

// CurrentTimeText writes the form that ParseTimeText reads, so the two must change together. The
// four fixed texts pin the spelling, and the loop proves the round trip for the 1,439 minutes
// other than midnight.
TEST(AppointmentRules, TheClockTimeReadsBackAsTheSameTime) {
  EXPECT_EQ(CurrentTimeText({2026, 12, 22, 9, 5, 0}), "09.05A");
  EXPECT_EQ(CurrentTimeText({2026, 12, 22, 12, 30, 0}), "12.30P");
  EXPECT_EQ(CurrentTimeText({2026, 12, 22, 13, 15, 0}), "1.15P");
  // The hour after midnight is written 00 here although the echo shows 12. The reader takes both,
  // so "00.07A" comes back as T(0, 7).
  EXPECT_EQ(CurrentTimeText({2026, 12, 22, 0, 7, 0}), "00.07A");
  for (int h = 0; h < 24; ++h)
    for (int m = 0; m < 60; ++m) {
      if (h == 0 && m == 0) continue;  // midnight has no TIME value: 0 means none
      platform::DateTime now{2026, 12, 22, h, m, 0};
      // ASSERT ends the test at the first minute that fails, where EXPECT could report more than a
      // thousand.
      ASSERT_EQ(ParseTimeText(CurrentTimeText(now)).value, T(h, m)) << h << ":" << m;
    }
}

// On the 24-hour clock a time without a mark is the hour of the day, "."
// or ":" between hours and minutes; a mark still reads the hour as the
// 12-hour clock does.
TEST(AppointmentRules, TheTwentyFourHourClockReadsTheHourOfTheDay) {
  platform::Conventions clock24;
  // Just the clock is changed; the other conventions keep their defaults.
  clock24.clock = 24;
  struct Case {
    const char* text;
    std::int32_t value;
    const char* echo;
    bool bell;
  };
  // The bell follows the same split as on the 12-hour clock: a missing or doubled separator rings,
  // an hour or minute out of range does not. "12.30a" still goes to hour 0, and "9.30p" to 9 + 12
  // = 21.
  const Case cases[] = {
      {"14.30", T(14, 30), "14:30", false},
      {"14:30", T(14, 30), "14:30", false},
      {"9.30", T(9, 30), "09:30", false},
      {"9:3", T(9, 30), "09:30", false},  // one digit is tens of minutes, as ever
      {"0.30", T(0, 30), "00:30", false},
      {"12.00", T(12, 0), "12:00", false},
      {"23:59", T(23, 59), "23:59", false},
      {"9.30p", T(21, 30), "21:30", false},
      {"9.30a", T(9, 30), "09:30", false},
      {"12.30a", T(0, 30), "00:30", false},
      {"12.30P", T(12, 30), "12:30", false},
      {"0", kNoTime, "", false},
      {"24.00", kInvalid, "", false},
      {"14.30p", kInvalid, "", false},  // a mark reads the hours 0-12
      {"0.00", kInvalid, "", false},    // midnight would read as no time
      {"0:00", kInvalid, "", false},
      {"14.60", kInvalid, "", false},
      {"1430", kInvalid, "", true},
      {"9:30.5", kInvalid, "", true},  // two separators
      {"9::30", kInvalid, "", true},
  };
  for (const Case& c : cases) {
    TimeEntry t = ParseTimeText(c.text, clock24);
    EXPECT_EQ(t.value, c.value) << c.text;
    EXPECT_EQ(t.echo, c.echo) << c.text;
    EXPECT_EQ(t.bell, c.bell) << c.text;
  }
  // On the 12-hour clock ":" separates nothing: "9:30" would be 9:30 P.M.
  // there and 09:30 on the 24-hour clock.
  EXPECT_TRUE(ParseTimeText("9:30").bell);
  // With ":" not a separator the text counts as having none, so it is refused with the bell just
  // as "930" is.
  EXPECT_EQ(ParseTimeText("9:30").value, kInvalid);

  for (int h = 0; h < 24; ++h)
    for (int m = 0; m < 60; ++m) {
      if (h == 0 && m == 0) continue;
      platform::DateTime now{2026, 12, 22, h, m, 0};
      // Both calls need the same conventions. Read on the 12-hour clock, the unmarked "9.05" form
      // would come back as an evening time.
      ASSERT_EQ(ParseTimeText(CurrentTimeText(now, clock24), clock24).value, T(h, m)) << h << ":" << m;
    }
  // The text carries no mark and uses ".", although the echo of the same time uses ":". The reader
  // accepts either separator on this clock.
  EXPECT_EQ(CurrentTimeText({2026, 12, 22, 9, 5, 0}, clock24), "09.05");
  EXPECT_EQ(CurrentTimeText({2026, 12, 22, 13, 15, 0}, clock24), "13.15");
}

// Digits after "." follow the rule for times, so "1.5" is 1 hour 50 minutes and not an hour and a
// half. A bare number has to stay below 60: "45" is accepted, "75" is refused. No duration is a
// valid answer, echoed as eight blanks.
TEST(AppointmentRules, ParseDurationReadsHoursAndMinutes) {
  struct Case {
    const char* text;
    std::int32_t result;
    const char* echo;
    bool bell;
  };
  const Case cases[] = {
      {"1.5", T(1, 50), "1 Hr 50 Mins", false},  // one digit after "." is tens
      {"1.05", T(1, 5), "1 Hr 5 Mins", false},
      {"1.3", T(1, 30), "1 Hr 30 Mins", false},
      {"2.05", T(2, 5), "2 Hrs 5 Mins", false},
      {"45", T(0, 45), " 45 Mins", false},
      {"3", T(0, 3), " 3 Mins", false},  // a bare number is minutes, never tens
      {"1.00", T(1, 0), "1 Hr ", false},
      {"12.59", T(12, 59), "12 Hrs 59 Mins", false},  // the longest
      {"", kNoDuration, "        ", false},
      {"0", kNoDuration, "        ", false},
      {"0.00", kNoDuration, "        ", false},
      {"75", kInvalid, "", true},
      {"13.00", kInvalid, "", true},
      {"1.60", kInvalid, "", true},
      {"1.2.3", kInvalid, "", true},
  };
  for (const Case& c : cases) {
    // The start of 9:00 keeps the end-of-day rule out of this table: even the longest entry,
    // 12:59, ends at 21:59. A late start would make some rows fail as too long.
    DurationEntry d = ParseDurationText(c.text, T(9, 0));
    EXPECT_EQ(d.result, c.result) << c.text;
    EXPECT_EQ(d.echo, c.echo) << c.text;
    EXPECT_EQ(d.bell, c.bell) << c.text;
    // A malformed duration rings the bell but is not reported as too long; that flag belongs to
    // the midnight rule.
    EXPECT_FALSE(d.too_long) << c.text;
  }
}

// The last allowed end is 23:59. From 23:30, 29 minutes reach it, while 30 give 24:00 and are
// refused; from 11:30 the limit is 12:29 in the same way.
TEST(AppointmentRules, AnEntryMayNotRunPastMidnight) {
  struct Case {
    std::int32_t start;
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {T(23, 30), "0.29", true},  // ends 23:59
      {T(23, 30), "0.30", false},  // would end at midnight
      {T(23, 30), "29", true},
      {T(11, 30), "12.29", true},
      {T(11, 30), "12.30", false},
      {T(23, 59), "1", false},
      {kNoTime, "12.59", true},  // without a start time the day is long enough
  };
  for (const Case& c : cases) {
    DurationEntry d = ParseDurationText(c.text, c.start);
    EXPECT_EQ(d.result != kInvalid, c.accepted) << c.start << " + " << c.text;
    // The flag is the exact opposite of acceptance because each text in this table is well formed.
    // A row such as "75" would be refused without the flag and break this check.
    EXPECT_EQ(d.too_long, !c.accepted) << c.start << " + " << c.text;
  }
}

// The form style starts at the hour without padding; the list style pads it to 11 columns so that
// times line up. The short style takes 5 columns, plus a small a or p when asked for.
TEST(AppointmentRules, TimesShowInTheirThreeStylesWithCarriedMinutes) {
  struct Case {
    std::int32_t value;
    const char* form;
    const char* list;
    const char* shortest;
    const char* marked;
  };
  // An end is a plain sum of start and duration, so its minutes can pass 59. 9:45 plus 0:30 is
  // held as 9:75 and shown as 10:15; 11:45 plus 0:30 also turns A.M. into P.M.
  const Case cases[] = {
      {T(9, 30), "9:30 A. M.", " 9:30 A. M.", " 9:30", " 9:30 a"},
      {T(12, 0), "12:00 P. M.", "12:00 P. M.", "12:00", "12:00 p"},
      {T(13, 15), "1:15 P. M.", " 1:15 P. M.", " 1:15", " 1:15 p"},
      // The hour after midnight is 12 with A.M., as "12.05a" is echoed.
      {T(0, 5), "12:05 A. M.", "12:05 A. M.", "12:05", "12:05 a"},
      {T(0, 30) + T(0, 45), "1:15 A. M.", " 1:15 A. M.", " 1:15", " 1:15 a"},
      {T(22, 5), "10:05 P. M.", "10:05 P. M.", "10:05", "10:05 p"},
      {T(11, 45) + T(0, 30), "12:15 P. M.", "12:15 P. M.", "12:15", "12:15 p"},  // end 11:75
      {T(9, 45) + T(0, 30), "10:15 A. M.", "10:15 A. M.", "10:15", "10:15 a"},
      {T(22, 50) + T(1, 9), "11:59 P. M.", "11:59 P. M.", "11:59", "11:59 p"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormTimeText(c.value), c.form) << c.value;
    EXPECT_EQ(FormatListTime(c.value), c.list) << c.value;
    EXPECT_EQ(FormatShortTime(c.value, false), c.shortest) << c.value;
    EXPECT_EQ(FormatShortTime(c.value, true), c.marked) << c.value;
  }
  // Zero stands for no time, so the list column stays empty and does not show midnight.
  EXPECT_EQ(FormatListTime(0), "");

  // On the 24-hour clock every style shows the hour of the day in two
  // digits, without a mark; an end carried past midnight shows as 24.
  platform::Conventions clock24;
  clock24.clock = 24;
  // The first element names std::pair to fix the element type, since the braced elements after it
  // cannot be deduced by themselves. The last row carries 23:75 to 24:15 and does not wrap to
  // 00:15.
  for (auto [value, text] : {std::pair{T(9, 30), "09:30"}, {T(13, 15), "13:15"}, {T(0, 5), "00:05"},
                             {T(11, 45) + T(0, 30), "12:15"}, {T(23, 30) + T(0, 45), "24:15"}}) {
    EXPECT_EQ(FormTimeText(value, clock24), text) << value;
    EXPECT_EQ(FormatListTime(value, clock24), text) << value;
    EXPECT_EQ(FormatShortTime(value, false, clock24), text) << value;
    EXPECT_EQ(FormatShortTime(value, true, clock24), text) << value;
  }
  EXPECT_EQ(FormatListTime(0, clock24), "");
  EXPECT_EQ(FormatDuration(T(1, 30)), "1 Hr.  30 Mins.") << "durations have no clock";
}

// The hours part ends in a space and the minutes part begins with one, which gives two spaces in
// "1 Hr.  30 Mins." and a trailing one in "1 Hr. ". The echo of a typed duration is a different
// text, without the full stops.
TEST(AppointmentRules, DurationsAndListDatesHaveTheirTexts) {
  EXPECT_EQ(FormatDuration(0), "");
  EXPECT_EQ(FormatDuration(T(0, 30)), " 30 Mins.");
  EXPECT_EQ(FormatDuration(T(1, 0)), "1 Hr. ");
  EXPECT_EQ(FormatDuration(T(1, 30)), "1 Hr.  30 Mins.");
  EXPECT_EQ(FormatDuration(T(2, 15)), "2 Hrs.  15 Mins.");
  EXPECT_EQ(FormatDuration(T(12, 0)), "12 Hrs. ");

  // The day takes two columns, so "Dec   5" and "Dec  21" are equally wide and the years line up.
  EXPECT_EQ(FormatListDate(SerialOf(2026, 12, 5)), "Dec   5,  2026");
  EXPECT_EQ(FormatListDate(SerialOf(2026, 12, 21)), "Dec  21,  2026");
  EXPECT_EQ(FormatListDate(kFirstDay), "Jan   1,  1980");
  EXPECT_EQ(FormatListDate(kLastDay), "Dec  31,  2100");
}

TEST(AppointmentRules, LeadsAreZeroToAYearOfDays) {
  EXPECT_EQ(LeadDaysTyped(""), 0);
  EXPECT_EQ(LeadDaysTyped("3"), 3);
  // LeadDaysTyped converts without judging: a negative number comes back as typed, and
  // IsValidLeadDays is what refuses it.
  EXPECT_EQ(LeadDaysTyped("-1"), -1);
  EXPECT_TRUE(IsValidLeadDays(0));
  EXPECT_TRUE(IsValidLeadDays(365));
  EXPECT_FALSE(IsValidLeadDays(366));
  EXPECT_FALSE(IsValidLeadDays(-1));

  // No lead begins before 1 January 1980 (day 1).
  struct Case {
    DaySerial date;
    long long days;
    bool valid;
  };
  // Two limits apply: at most 365 days, and date minus days no lower than 1. Day 366 with 365 days
  // begins on day 1 and passes; day 365 begins on day 0 and fails. Day 400 with 366 days would
  // begin on day 34, yet fails on its length.
  const Case cases[] = {
      {1, 0, true},   {1, 1, false},   {2, 1, true},     {2, 2, false},  {3, 2, true},
      {3, 3, false},  {366, 365, true}, {365, 365, false}, {400, 366, false}, {400, -1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidLead(c.date, c.days), c.valid) << c.date << " " << c.days;
  EXPECT_FALSE(LeadBeginsTooEarly(3, 1));
  // The second argument is the day number on which the lead begins, not a count of days: 0 lies
  // before day 1. When it equals the date there is no lead, and nothing to refuse.
  EXPECT_TRUE(LeadBeginsTooEarly(3, 0));
  EXPECT_FALSE(LeadBeginsTooEarly(0, 0)) << "no lead";
}

// Sums that leave the 32-bit range stop at its nearest end and do not wrap, so a nonsense value in
// a record cannot turn into a plausible date or time.
TEST(AppointmentRules, SumsOverADamagedRecordStayWithin32Bits) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // EndValue leaves the minutes uncarried at 75; the time texts do the carrying.
  EXPECT_EQ(EndValue(T(9, 45), T(0, 30)), T(9, 75));
  EXPECT_EQ(EndValue(kMax, T(1, 0)), kMax);
  EXPECT_EQ(EndValue(kMin, -1), kMin);
  EXPECT_EQ(AddDays(100, -3), 97);
  EXPECT_EQ(AddDays(kMax, 366), kMax);
  // The cast comes before the subtraction, because kMin - 5 would overflow in 32 bits.
  EXPECT_EQ(AddDays(1, static_cast<long long>(kMin) - 5), kMin);

  store::AppointmentRecord r;
  r.DATE = SerialOf(2026, 12, 22);
  // LEAD holds the day number on which the lead begins, not the number of days; LeadDaysOf gets
  // the count back as DATE - LEAD.
  r.LEAD = r.DATE - 3;
  EXPECT_EQ(LeadDaysOf(r), 3);
  r.LEAD = kMin;
  EXPECT_EQ(LeadDaysOf(r), kMax);
  r.LEAD = kMax;
  // This difference is negative but fits in 32 bits, so it is returned as it is, unlike the one
  // above, which is cut to kMax.
  EXPECT_EQ(LeadDaysOf(r), r.DATE - kMax);
}

// --- The screen effects of the readers ----------------------------------------

class RuleScreenTest : public testing::ScreenTest {};

TEST_F(RuleScreenTest, ParseTimeBlanksTheFieldAndEchoesTheTime) {
  // Thirty X's show how far the blanking reaches: 22 columns are rewritten and the last 8 must
  // survive.
  PrintAt(ctx(), 6, 17, std::string(30, 'X'));
  EXPECT_EQ(ParseTime(ctx(), "9.3a", 6, 17), T(9, 30));
  EXPECT_EQ(con().TextAt(6, 17, 30), Pad("9:30 A. M.", 22) + "XXXXXXXX");

  EXPECT_EQ(ParseTime(ctx(), "930", 6, 17), kInvalid);
  EXPECT_EQ(con().Bells(), 1);
  EXPECT_EQ(con().TextAt(6, 17, 10), "9:30 A. M.") << "a refused time leaves the field";
}

TEST_F(RuleScreenTest, ATooLongDurationShowsBothLinesWithOneBell) {
  // Starts at a value that is neither expected result, so kInvalid has to come from the call.
  std::int32_t result = 1;
  ParseDuration(ctx(), "0.30", T(23, 30), result);
  EXPECT_EQ(result, kInvalid);
  EXPECT_EQ(con().Bells(), 1);
  EXPECT_EQ(con().TextAt(18, 20, 26), "Duration is too long . . .");
  EXPECT_EQ(con().TextAt(19, 20, 40), "Appointment may not extend into next day");

  EXPECT_EQ(ParseDuration(ctx(), "0.29", T(23, 30), result), " 29 Mins");
  EXPECT_EQ(result, T(0, 29));
  // Still the one bell of the refusal: the accepted duration adds none.
  EXPECT_EQ(con().Bells(), 1);
}

// --- The commits ----------------------------------------------------------------

class CommitTest : public testing::ScreenTest {
 protected:
  store::AppointmentRecord& buffer() { return ctx().Appointment; }
  void Fill(std::string kind, std::int32_t time, std::string event) {
    // Clearing first keeps comments or other fields of an earlier case out of the next one. The
    // kind is then stored just as given, since checking it and making it a capital is the commit's
    // work.
    ClearAppointment(ctx());
    buffer().DATE = SerialOf(2026, 12, 22);
    buffer().TIME = time;
    buffer().DURATION = T(1, 0);
    buffer().MERIDIAN = kind;
    buffer().LEAD = buffer().DATE - 2;
    buffer().EVENT = Pad(event, 50);
  }
};

TEST_F(CommitTest, ANewEntryIsStoredWithItsKindInCapitals) {
  struct Case {
    const char* typed;
    std::int32_t time;
    const char* kind;
    std::int32_t stored_time;
  };
  const Case cases[] = {
      {"", T(9, 0), " ", T(9, 0)},
      {" ", T(9, 0), " ", T(9, 0)},
      {"p", T(9, 0), "P", T(9, 0)},
      {"T", T(9, 0), "T", T(9, 0)},
      {"a", T(9, 0), "A", 0},  // a to-do entry has no time
      {"", kNoTime, " ", 0},
  };
  for (const Case& c : cases) {
    Fill(c.typed, c.time, "Dentist");
    // A nonzero key, so that the 0 checked below must have been set by the commit.
    ctx().LastKey = 7;
    ASSERT_EQ(CommitNewAppointment(ctx()), kCommitted) << c.typed;
    EXPECT_EQ(ctx().LastKey, 0);
    EXPECT_TRUE(IsBlank(buffer().EVENT)) << "the buffer is cleared for the next entry";
    store::AppointmentRecord stored;
    // Reads without moving first, so this relies on the commit leaving its new record current. A
    // move placed before it could fetch the row of an earlier case.
    store::Retrieve(ctx().isam, store::kTimeChannel, stored);  // the new record is current
    EXPECT_EQ(stored.MERIDIAN, c.kind) << c.typed;
    EXPECT_EQ(stored.TIME, c.stored_time) << c.typed;
    EXPECT_EQ(stored.LEAD, stored.DATE - 2);
  }
  // Several cases share date, time and event, and each still adds its own row.
  EXPECT_EQ(testing::ReadAll(ctx()).size(), std::size(cases));
}

TEST_F(CommitTest, ARefusedNewEntryLeavesBufferAndTableAlone) {
  // "D" is refused here although documented contacts are stored with that kind: it cannot be given
  // through this commit. "PA" shows that two valid letters do not make a valid kind.
  for (const char* kind : {"D", "X", "PA"}) {
    Fill(kind, T(9, 0), "Dentist");
    store::AppointmentRecord before = buffer();
    EXPECT_EQ(CommitNewAppointment(ctx()), kBadKind) << kind;
    EXPECT_EQ(con().TextAt(19, 34, 12), "Invalid PERM");
    EXPECT_EQ(buffer().MERIDIAN, before.MERIDIAN);
  }
  Fill("a", T(9, 0), "");
  // Counted from here because the refusals above may already have rung.
  int bells = con().Bells();
  EXPECT_EQ(CommitNewAppointment(ctx()), kBlankEvent);
  EXPECT_EQ(con().Bells(), bells + 1);
  // The time of a to-do entry may be dropped only after the checks have passed, or a refusal would
  // lose what was typed.
  EXPECT_EQ(buffer().TIME, T(9, 0)) << "a refused to-do entry keeps its time";
  EXPECT_TRUE(testing::ReadAll(ctx()).empty());
}

TEST_F(CommitTest, AChangedEntryRewritesTheCurrentRecordWithItsLead) {
  testing::AddEntries(ctx(), {{SerialOf(2026, 12, 22), T(9, 0), T(1, 0), "Dentist", " ", 2}});
  struct Case {
    const char* kind;
    const char* lead;
    int outcome;
    std::int32_t lead_days;  // DATE - LEAD stored afterwards
  };
  // The rows depend on their order, since they all rewrite one record. The refused rows expect 365
  // because the last accepted row stored it.
  const Case cases[] = {
      {"", "", kCommitted, 2},  // an empty lead text keeps LEAD
      {"p", "3", kCommitted, 3},
      {"t", "0", kCommitted, 0},
      {"", "365", kCommitted, 365},
      {"", "366", kBadLead, 365},
      {"", "-1", kBadLead, 365},
      {"D", "", kBadKind, 365},
      {"Q", "", kBadKind, 365},
  };
  for (const Case& c : cases) {
    // Finds and reads the record afresh for each row, so a kind refused in one row does not stay
    // in the buffer for the next.
    ctx().isam.MoveFirst(store::kTimeChannel);
    store::Retrieve(ctx().isam, store::kTimeChannel, buffer());
    buffer().MERIDIAN = c.kind;
    store::AppointmentRecord before = buffer();
    ASSERT_EQ(CommitChangedAppointment(ctx(), c.lead), c.outcome) << c.kind << "/" << c.lead;
    if (c.outcome != kCommitted) {
      EXPECT_EQ(buffer().MERIDIAN, before.MERIDIAN);
    }
    auto all = testing::ReadAll(ctx());
    // One row after each commit proves that the record was rewritten and not added again.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].DATE - all[0].LEAD, c.lead_days) << c.kind << "/" << c.lead;
  }
  EXPECT_EQ(con().TextAt(19, 31, 17), "Invalid Lead Time");
}

TEST_F(CommitTest, AChangedToDoEntryLosesItsTimeAndABlankEventIsRefused) {
  testing::AddEntries(ctx(), {{SerialOf(2026, 12, 22), T(9, 0), 0, "Dentist"}});
  ctx().isam.MoveFirst(store::kTimeChannel);
  store::Retrieve(ctx().isam, store::kTimeChannel, buffer());
  buffer().EVENT = Pad("", 50);
  EXPECT_EQ(CommitChangedAppointment(ctx(), ""), kBlankEvent);
  buffer().EVENT = Pad("Dentist", 50);
  buffer().MERIDIAN = "a";
  // There is no new move or read after the refusal: the record must still be current for this
  // commit to rewrite it.
  EXPECT_EQ(CommitChangedAppointment(ctx(), ""), kCommitted);
  auto all = testing::ReadAll(ctx());
  EXPECT_EQ(all[0].MERIDIAN, "A");
  EXPECT_EQ(all[0].TIME, 0);
}

TEST_F(CommitTest, ALeadEqualToTheDayNumberIsStillALead) {
  // 3 January 1980 is day 3: a lead of 3 days is no marker of "no lead"
  // that would keep LEAD; as a lead it begins before 1980 and is refused.
  testing::AddEntries(ctx(), {{3, T(9, 0), 0, "Early"}});
  ctx().isam.MoveFirst(store::kTimeChannel);
  store::Retrieve(ctx().isam, store::kTimeChannel, buffer());
  EXPECT_EQ(CommitChangedAppointment(ctx(), "3"), kBadLead);
  EXPECT_EQ(con().TextAt(19, 31, 17), "Invalid Lead Time");
  // Two days before day 3 is day 1, the earliest day a lead may begin, so this is the longest lead
  // the entry can take.
  ASSERT_EQ(CommitChangedAppointment(ctx(), "2"), kCommitted);
  EXPECT_EQ(testing::ReadAll(ctx())[0].LEAD, 1);
}

TEST_F(CommitTest, EntriesAfterSeptember2069KeepTheirLead) {
  // Day numbers pass 32767 on 17 September 2069; LEAD is held in 32 bits.
  Fill("", T(9, 0), "Far ahead");
  buffer().DATE = SerialOf(2080, 6, 1);
  // LEAD has to be set again with DATE, because Fill worked it out from the 2026 date.
  buffer().LEAD = buffer().DATE - 3;
  ASSERT_EQ(CommitNewAppointment(ctx()), kCommitted);
  auto all = testing::ReadAll(ctx());
  ASSERT_EQ(all.size(), 1u);
  // Makes sure the date really lies beyond the 16-bit range; otherwise the lead check below would
  // prove nothing.
  EXPECT_GT(all[0].DATE, 32767);
  EXPECT_EQ(all[0].DATE - all[0].LEAD, 3);
}

}  // namespace
}  // namespace pelm
