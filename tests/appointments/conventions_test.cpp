// The appointment screens in the user's conventions (date-order and clock
// of the settings file): what each screen reads and shows, one table per
// screen, and the rows of table "Time", which are the same in every
// convention.
#include <gtest/gtest.h>

#include "appointments/calendar.h"
#include "appointments/conflicts.h"
#include "appointments/day_view.h"
#include "appointments/delete_range.h"
#include "appointments/session.h"
#include "appointments/todays_activities.h"
#include "model/text.h"
#include "platform/keys.h"
#include "support/world.h"

namespace pelm {
namespace {

namespace k = platform::keys;
using platform::DateOrder;
using testing::T;

constexpr DateOrder kMdy = DateOrder::kMdy, kDmy = DateOrder::kDmy, kYmd = DateOrder::kYmd;

void Use(Context& ctx, DateOrder order, int clock) {
  ctx.settings.date_order = order;
  ctx.settings.clock = clock;
}

std::string Trace(DateOrder order, int clock, const std::string& typed) {
  const char* names[] = {"mdy", "dmy", "ymd"};
  return std::string(names[static_cast<int>(order)]) + ", clock " + std::to_string(clock) + ": " + typed;
}

// The add form: the date typed by position in its order (two-digit years
// to 2079 in each), the time on its clock; the long date and the echo in
// the same conventions, the entry stored as the same day and time.
TEST(ConventionsScreens, TheAddFormReadsAndShowsTheDateAndTimeInTheirConventions) {
  struct Case {
    DateOrder order;
    int clock;
    const char* date;
    const char* time;
    const char* shown_date;
    const char* shown_time;
    DateParts stored;
    std::int32_t stored_time;
  };
  const Case cases[] = {
      {kMdy, 12, "010427", "2.30", "Monday, Jan  4,  2027", "2:30 P. M.", {4, 1, 2027}, T(14, 30)},
      {kMdy, 12, "123179", "9.30a", "Sunday, Dec  31,  2079", "9:30 A. M.", {31, 12, 2079}, T(9, 30)},
      {kMdy, 12, "010100", "12.30a", "Saturday, Jan  1,  2000", "12:30 A. M.", {1, 1, 2000}, T(0, 30)},
      {kMdy, 12, "123199", "7.", "Friday, Dec  31,  1999", "7:00 P. M.", {31, 12, 1999}, T(19, 0)},
      {kMdy, 12, "010180", "9.3a", "Tuesday, Jan  1,  1980", "9:30 A. M.", {1, 1, 1980}, T(9, 30)},
      {kMdy, 24, "01042027", "14:30", "Monday, Jan  4,  2027", "14:30", {4, 1, 2027}, T(14, 30)},
      {kDmy, 24, "04012027", "14.30", "Monday,  4 Jan  2027", "14:30", {4, 1, 2027}, T(14, 30)},
      {kDmy, 24, "040127", "9.30", "Monday,  4 Jan  2027", "09:30", {4, 1, 2027}, T(9, 30)},
      {kDmy, 12, "13012027", "9.30", "Wedensday,  13 Jan  2027", "9:30 P. M.", {13, 1, 2027}, T(21, 30)},
      {kYmd, 24, "20270104", "0.30", "Monday,  2027 Jan  4", "00:30", {4, 1, 2027}, T(0, 30)},
      {kYmd, 24, "270104", "9.30p", "Monday,  2027 Jan  4", "21:30", {4, 1, 2027}, T(21, 30)},
      {kYmd, 12, "270104", "12.00", "Monday,  2027 Jan  4", "12:00 P. M.", {4, 1, 2027}, T(12, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Trace(c.order, c.clock, std::string(c.date) + " " + c.time));
    testing::World w;
    Use(w.ctx(), c.order, c.clock);
    w.con().Type(c.date).Type("\r").Type(c.time).Type("\r");
    ASSERT_TRUE(testing::StopsForAKey([&] { std::string mode = "Y"; AppointmentSession(w.ctx(), mode); }));
    EXPECT_EQ(w.con().TextAt(4, 17, 26), Pad(c.shown_date, 26));
    EXPECT_EQ(RTrim(w.con().TextAt(6, 17, 22)), c.shown_time);
    EXPECT_EQ(w.con().Bells(), 0);

    w.con().Type(c.date).Type("\r").Type(c.time).Type("\r\r\r\rDentist").Key(k::F(7)).Key(k::F(1));
    std::string mode = "Y";
    w.ctx().LastKey = 0;
    AppointmentSession(w.ctx(), mode);
    const auto all = testing::ReadAll(w.ctx());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].DATE, SerialOf(c.stored));
    EXPECT_EQ(all[0].TIME, c.stored_time);
  }
}

// What one convention reads another may refuse: the month and the day
// change places, and ":" separates hours only on the 24-hour clock.
TEST(ConventionsScreens, TheAddFormRefusesWhatItsConventionsDoNotRead) {
  struct Case {
    DateOrder order;
    int clock;
    const char* typed;  // the date, or the date and a time
    const char* message;
  };
  const Case cases[] = {
      {kMdy, 12, "13012027\r", "Invalid Date Format"},  // month 13
      {kDmy, 12, "01132027\r", "Invalid Date Format"},  // month 13
      {kDmy, 12, "31042027\r", "Invalid Date Format"},  // April has 30 days
      {kYmd, 12, "01042027\r", "Invalid Date Format"},  // the year 0104
      {kMdy, 12, "01042027\r9:30\r", "Invalid Time Format"},
      {kDmy, 24, "04012027\r24.00\r", "Invalid Time Format"},
      {kDmy, 24, "04012027\r14.30a\r", "Invalid Time Format"},  // a mark reads hours to 12
      {kDmy, 24, "04012027\r0.00\r", "Invalid Time Format"},    // midnight, as on the 12-hour clock
      {kDmy, 24, "04012027\r9:30.0\r", "Invalid Time Format"},  // two separators
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Trace(c.order, c.clock, c.typed));
    testing::World w;
    Use(w.ctx(), c.order, c.clock);
    w.con().Type(c.typed);
    ASSERT_TRUE(testing::StopsForAKey([&] { std::string mode = "Y"; AppointmentSession(w.ctx(), mode); }));
    EXPECT_EQ(w.con().TextAt(19, 30, 19), c.message);
  }
}

// The edit form finds the entry at the date and time typed in the
// conventions and shows its time on the user's clock.
TEST(ConventionsScreens, TheEditFormFindsAndShowsTheEntryInItsConventions) {
  struct Case {
    DateOrder order;
    int clock;
    const char* date;
    const char* time;
    const char* shown_date;
    const char* shown_time;
  };
  const Case cases[] = {
      {kMdy, 12, "01042027", "2.", "Monday, Jan  4,  2027", "2:30 P. M."},
      {kMdy, 24, "010427", "14.", "Monday, Jan  4,  2027", "14:30"},
      {kDmy, 12, "040127", "2.", "Monday,  4 Jan  2027", "2:30 P. M."},
      {kDmy, 24, "04012027", "14:00", "Monday,  4 Jan  2027", "14:30"},
      {kYmd, 24, "20270104", "9.", "Monday,  2027 Jan  4", "14:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Trace(c.order, c.clock, std::string(c.date) + " " + c.time));
    testing::World w;
    Use(w.ctx(), c.order, c.clock);
    testing::AddEntries(w.ctx(), {{SerialOf(2027, 1, 4), T(14, 30), T(1, 0), "Dentist"}});
    w.con().Type(c.date).Type("\r").Type(c.time).Type("\r");
    ASSERT_TRUE(testing::StopsForAKey([&] { std::string mode; AppointmentSession(w.ctx(), mode); }));
    EXPECT_EQ(w.con().TextAt(4, 17, 26), Pad(c.shown_date, 26));
    EXPECT_EQ(RTrim(w.con().TextAt(6, 17, 22)), c.shown_time);
    EXPECT_EQ(RTrim(w.con().TextAt(12, 17, 50)), "Dentist");
  }
}

// The day view lists the times on the user's clock, the "to" between them
// where it always stands, and the form's date in the user's order once the
// view has stepped to another day and back.
TEST(ConventionsScreens, TheDayViewListsTimesOnTheUsersClock) {
  struct Case {
    DateOrder order;
    int clock;
    const char* first, *second, *third;  // columns 3-22 of rows 14-16
    const char* date;
  };
  const Case cases[] = {
      {kMdy, 12, "12:30 a", " 9:30 to 10:30 a", " 2:00 to  2:15 p", "Monday, Jan  4,  2027"},
      {kDmy, 24, "00:30", "09:30 to 10:30", "14:00 to 14:15", "Monday,  4 Jan  2027"},
      {kYmd, 24, "00:30", "09:30 to 10:30", "14:00 to 14:15", "Monday,  2027 Jan  4"},
      {kDmy, 12, "12:30 a", " 9:30 to 10:30 a", " 2:00 to  2:15 p", "Monday,  4 Jan  2027"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Trace(c.order, c.clock, c.date));
    testing::World w;
    Use(w.ctx(), c.order, c.clock);
    const DaySerial day = SerialOf(2027, 1, 4);
    testing::AddEntries(w.ctx(), {{day, T(0, 30), 0, "Late call"},
                                  {day, T(9, 30), T(1, 0), "Staff meeting"},
                                  {day, T(14, 0), T(0, 15), "Dentist"}});
    DaySerial date = day;
    w.con().Key(k::F(9)).Key(k::F(8));
    ASSERT_TRUE(testing::StopsForAKey([&] { DayView(w.ctx(), date); }));
    EXPECT_EQ(RTrim(w.con().TextAt(14, 3, 20)), c.first);
    EXPECT_EQ(RTrim(w.con().TextAt(15, 3, 20)), c.second);
    EXPECT_EQ(RTrim(w.con().TextAt(16, 3, 20)), c.third);
    EXPECT_EQ(RTrim(w.con().TextAt(16, 24, 20)), "Dentist");
    EXPECT_EQ(w.con().TextAt(4, 17, 26), Pad(c.date, 26));
  }
}

// A conflict shows the other entry's start on the user's clock.
TEST(ConventionsScreens, AConflictShowsTheOtherEntrysTimeOnTheUsersClock) {
  struct Case {
    int clock;
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {{12, "01042027\r2.30\r1.00\r", "2:00 P. M."}, {24, "01042027\r14:30\r1.00\r", "14:00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    testing::World w;
    Use(w.ctx(), kMdy, c.clock);
    testing::AddEntries(w.ctx(), {{SerialOf(2027, 1, 4), T(14, 0), T(1, 0), "Staff meeting"}});
    w.con().Type(c.typed);
    ASSERT_TRUE(testing::StopsForAKey([&] { std::string mode = "Y"; AppointmentSession(w.ctx(), mode); }));
    EXPECT_EQ(w.con().TextAt(18, 15, 18), "Potential Conflict");
    EXPECT_EQ(RTrim(w.con().TextAt(20, 20, 20)), c.shown);
  }
}

// Today's activities: the header in the user's order, every time of the
// lists on the user's clock.
TEST(ConventionsScreens, TodaysActivitiesShowTheDateAndTimesInTheirConventions) {
  struct Case {
    DateOrder order;
    int clock;
    const char* header;
    const char* todo, *start, *end;
  };
  const Case cases[] = {
      {kMdy, 12, "Monday, Jan 4th,  2027", " 8:15 A. M.", " 2:30 P. M.", "til  3:30 P. M."},
      {kMdy, 24, "Monday, Jan 4th,  2027", "08:15", "14:30", "til 15:30"},
      {kDmy, 24, "Monday, 4th Jan  2027", "08:15", "14:30", "til 15:30"},
      {kYmd, 12, "Monday,  2027 Jan 4th", " 8:15 A. M.", " 2:30 P. M.", "til  3:30 P. M."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Trace(c.order, c.clock, c.header));
    testing::WorldOptions options;
    options.now = {2027, 1, 4, 8, 0, 0};
    testing::World w(options);
    Use(w.ctx(), c.order, c.clock);
    const DaySerial today = SerialOf(2027, 1, 4);
    testing::AddEntries(w.ctx(), {{today, T(8, 15), 0, "Water the plants", "A"},
                                  {today, T(14, 30), T(1, 0), "Dentist"}});
    ASSERT_TRUE(testing::StopsForAKey([&] { TodaysActivities(w.ctx()); }));
    const std::string header = c.header;
    EXPECT_EQ(w.con().TextAt(3, (80 - static_cast<int>(header.size())) / 2, static_cast<int>(header.size())),
              header)
        << w.con().Screen();
    EXPECT_EQ(RTrim(w.con().TextAt(11, 10, 17)), c.todo) << w.con().Screen();
    EXPECT_EQ(RTrim(w.con().TextAt(15, 10, 17)), c.start) << w.con().Screen();
    EXPECT_EQ(RTrim(w.con().TextAt(16, 6, 21)), c.end) << w.con().Screen();
  }
}

// Deleting by date range reads both dates in the user's order and shows
// them so, in the 14 columns of the date.
TEST(ConventionsScreens, TheDeletionRangeIsTypedAndShownInTheDateOrder) {
  struct Case {
    DateOrder order;
    const char* first, *last;
    const char* shown;
  };
  const Case cases[] = {
      {kMdy, "03012026", "033126", "Mar   1,  2026"},
      {kDmy, "01032026", "310326", "  1 Mar  2026 "},
      {kYmd, "20260301", "260331", " 2026 Mar   1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Trace(c.order, 12, c.first));
    testing::World w;
    Use(w.ctx(), c.order, 12);
    testing::AddEntries(w.ctx(), {{SerialOf(2026, 2, 28), T(9, 0), 0, "February"},
                                  {SerialOf(2026, 3, 10), T(9, 0), 0, "March"},
                                  {SerialOf(2026, 4, 1), T(9, 0), 0, "April"}});
    w.con().Type(c.first).Type("\r");
    ASSERT_TRUE(testing::StopsForAKey([&] { DeleteAppointments(w.ctx()); }));
    EXPECT_EQ(w.con().TextAt(13, 48, 14), c.shown);
    EXPECT_EQ(w.con().Bells(), 0);

    w.con().Type(c.first).Type("\r").Type(c.last).Type("\rnn");
    ASSERT_TRUE(testing::StopsForAKey([&] { DeleteAppointments(w.ctx()); }));
    EXPECT_EQ(testing::EventsOf(testing::ReadAll(w.ctx())), (std::vector<std::string>{"February", "April"}));
  }
}

}  // namespace
}  // namespace pelm
