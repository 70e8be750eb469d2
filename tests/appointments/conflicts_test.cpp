// Conflict detection: which spans overlap, and the boxes shown for the
// entries of the day that do.
#include "appointments/conflicts.h"

#include <gtest/gtest.h>

#include "appointments/calendar.h"
#include "model/entry_rules.h"
#include "model/text.h"
#include "platform/keys.h"
#include "support/world.h"

namespace pelm {
namespace {

using testing::T;

// Each row goes straight to SpansConflict, with no screen or table. T packs an hour as 3600 and a
// minute as 1, so plain sums don't carry: 9:45 plus 0:30 gives 32475, below 36000 for 10:00,
// though in minutes 615 is past 600. Spans that only touch are no conflict.
TEST(Conflicts, SpansOverlapByMinutesOfTheDay) {
  struct Case {
    std::int32_t start, duration;          // the entry already stored
    std::int32_t new_start, new_duration;  // the entry being made
    // Excuses a stored entry only while the new start still equals it: 9:00 against 9:00 passes,
    // 9:30 against 9:00 conflicts. The rows for a new entry pass 0.
    std::int32_t own_time;                 // stored time of an edited entry
    bool conflict;
    const char* why;
  };
  const Case cases[] = {
      {T(9, 0), T(1, 0), T(9, 30), 0, 0, true, "the stored entry covers the new start"},
      {T(9, 0), T(1, 0), T(8, 0), T(1, 0), 0, false, "the new entry ends as the other starts"},
      {T(9, 0), T(1, 0), T(10, 0), T(0, 30), 0, false, "the new entry starts as the other ends"},
      {T(10, 0), 0, T(9, 45), T(0, 30), 0, true, "ends 10:15, after 10:00 (encoded 9:75 is less)"},
      {T(9, 0), 0, T(8, 0), T(1, 0), 0, false, "ending exactly at the other's start"},
      {T(9, 0), T(2, 0), T(9, 30), T(0, 10), 0, true, "wholly inside the other"},
      {T(9, 0), 0, T(9, 0), 0, 0, true, "the same start"},
      {T(9, 0), T(1, 0), T(9, 0), T(2, 0), T(9, 0), false, "an edit that changes only the duration"},
      {T(9, 0), T(1, 0), T(9, 30), 0, T(9, 0), true, "an edited entry moved into its own old span"},
      {0, 0, T(9, 0), T(1, 0), 0, false, "entries without a time never conflict"},
      {T(9, 0), T(1, 0), kNoTime, 0, 0, false, "nor does a new entry without a time"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SpansConflict(c.start, c.duration, c.new_start, c.new_duration, c.own_time), c.conflict)
        << c.why;
}

// Gives each test the same five entries, two of which overlap 9:30 to 10:30 on the day: the
// meeting (9:00 to 10:30) and the call at 10:00.
class ConflictTest : public testing::ScreenTest {
 protected:
  const DaySerial day = SerialOf(2026, 12, 22);
  void SetUp() override {
    ctx().SessionMode = " Add ";
    // Stored out of time order: the boxes must still come in time order.
    testing::AddEntries(ctx(), {
                                   {day, T(10, 0), 0, "Late call"},
                                   {day, T(9, 0), T(1, 30), "Staff meeting"},
                                   {day, 0, 0, "No time at all"},
                                   {day, T(13, 0), T(1, 0), "Lunch"},
                                   {day + 1, T(9, 30), T(1, 0), "Next day"},
                               });
  }
  // Passes no record id, so no stored entry is named as the one being edited.
  int Check(std::int32_t start, std::int32_t duration) {
    return CheckConflicts(ctx(), day, start, duration);
  }
};

// CheckConflicts starts again from the first box on every call, so the three runs get no key, one
// key and two keys to stop at the first box, stop at the second, and return.
TEST_F(ConflictTest, EachOverlappingEntryGetsItsOwnBoxInTimeOrder) {
  // Set beforehand so that the last line can tell whether reading the stored entries overwrote the
  // shared record.
  ctx().Appointment.EVENT = Pad("Mine", 50);
  ASSERT_TRUE(testing::StopsForAKey([&] { Check(T(9, 30), T(1, 0)); }));
  EXPECT_EQ(con().Bells(), 1);
  // A double-line frame over rows 17-23, the whole width.
  EXPECT_EQ(con().GetCell(17, 1).ch, 201);
  EXPECT_EQ(con().TextAt(17, 2, 78), std::string(78, '\xCD'));
  EXPECT_EQ(con().GetCell(17, 80).ch, 187);
  EXPECT_EQ(con().GetCell(21, 1).ch, 186);
  EXPECT_EQ(con().GetCell(23, 1).ch, 200);
  EXPECT_EQ(con().GetCell(23, 80).ch, 188);
  EXPECT_EQ(con().TextAt(18, 15, 18), "Potential Conflict");
  EXPECT_EQ(con().GetCell(18, 15).attr, platform::Attr(12, 1));
  EXPECT_EQ(con().TextAt(19, 20, 14), "Staff meeting ");
  EXPECT_EQ(con().TextAt(20, 20, 20), Pad("9:00 A. M.", 20));
  EXPECT_EQ(con().TextAt(20, 40, 20), "For 1 Hr.  30 Mins. ");
  EXPECT_EQ(con().TextAt(22, 20, 25), "Press any key to continue");

  con().Key(platform::keys::Space);
  ASSERT_TRUE(testing::StopsForAKey([&] { Check(T(9, 30), T(1, 0)); }));
  EXPECT_EQ(con().TextAt(19, 20, 10), "Late call ");
  EXPECT_EQ(con().TextAt(20, 20, 11), "10:00 A. M.");
  EXPECT_EQ(con().TextAt(20, 40, 5), "For  ") << "no duration: \"For \" alone";

  // The two stopped runs rang as well; without the reset their bells would be added to the two
  // expected here.
  con().ResetBells();
  con().Keys({platform::keys::Space, platform::keys::Space});
  EXPECT_EQ(Check(T(9, 30), T(1, 0)), -1);
  EXPECT_EQ(con().Bells(), 2);
  for (int row = 17; row <= 20; ++row) EXPECT_EQ(con().Line(row), "") << row;
  EXPECT_EQ(con().TextAt(22, 10, 14), "F1- End Sessio") << "the key lines are drawn again";
  EXPECT_EQ(RTrim(ctx().Appointment.EVENT), "Mine") << "the shared buffer is untouched";
}

TEST_F(ConflictTest, OnlyTheEditedEntryItselfIsExcusedFromItsOwnStart) {
  testing::AddEntries(ctx(), {{day, T(13, 0), 0, "Also at one"}, {day + 1, T(13, 0), 0, "Lunch too"}});
  // Open "Lunch" (13:00 for an hour) as the edit form does.
  engine::Isam& isam = ctx().isam;
  // Two entries share this date and time, so the seek may land on either; the loop steps on until
  // the event is "Lunch", which SetUp must have stored for it to end.
  isam.SeekEqual(store::kTimeChannel, {engine::Value(day), engine::Value(T(13, 0))});
  for (;; isam.MoveNext(store::kTimeChannel)) {
    store::Retrieve(isam, store::kTimeChannel, ctx().Appointment);
    if (RTrim(ctx().Appointment.EVENT) == "Lunch") break;
  }
  // Taken while the table still stands on the lunch, since the id is what tells it from the other
  // entry at 13:00.
  const engine::RecordId lunch = isam.CurrentRecordId(store::kTimeChannel);

  // A longer lunch: the other entry at one o'clock is a conflict, the
  // lunch itself is not.
  ASSERT_TRUE(testing::StopsForAKey([&] { CheckConflicts(ctx(), day, T(13, 0), T(2, 0), lunch); }));
  EXPECT_EQ(con().TextAt(19, 20, 11), "Also at one");
  con().ResetBells();
  con().Key(platform::keys::Space);
  // One key is enough and one bell rings, so the lunch got no box of its own.
  EXPECT_EQ(CheckConflicts(ctx(), day, T(13, 0), T(2, 0), lunch), -1);
  EXPECT_EQ(con().Bells(), 1);

  // The lunch moved to the next day at the same time meets that day's lunch.
  con().ResetBells();
  con().Key(platform::keys::Space);
  // The id belongs to an entry of the day before, so it doesn't excuse "Lunch too"; "Next day"
  // ends at 10:30 and stays out.
  EXPECT_EQ(CheckConflicts(ctx(), day + 1, T(13, 0), T(1, 0), lunch), -1);
  EXPECT_EQ(con().Bells(), 1);
}

// No keys are scripted, so a box would stop the test. The span 11:00 to 13:00 ends just as the
// lunch starts, and 0 is the result without a conflict, against -1 after one.
TEST_F(ConflictTest, NoOverlapShowsNothing) {
  EXPECT_EQ(Check(T(11, 0), T(2, 0)), 0) << "between 10:00 and 13:00";
  EXPECT_EQ(Check(kNoTime, 0), 0);
  EXPECT_EQ(CheckConflicts(ctx(), day + 2, T(9, 30), T(1, 0)), 0) << "a day after the last entry";
  EXPECT_EQ(CheckConflicts(ctx(), day - 1, T(9, 30), T(1, 0)), 0) << "a day before the first";
  EXPECT_EQ(con().Bells(), 0);
}

}  // namespace
}  // namespace pelm
