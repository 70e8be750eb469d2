// Today's activities on the screen.
#include "appointments/todays_activities.h"

#include "appointments/session.h"
#include "dates/date_fields.h"
#include "model/activities.h"
#include "model/activity_lines.h"
#include "model/text.h"
#include "platform/keys.h"
#include "shell/screen.h"
#include "shell/windows.h"
#include "store/schema.h"

namespace pelm {

void CarryForwardToDo(Context& ctx) { CarryForwardToDo(ctx.isam, Today(ctx)); }

namespace {

// --- The listing --------------------------------------------------------------

constexpr int kChannel = store::kTimeChannel;
constexpr int kPageBreakAfter = 20;  // a page ends once the row passes this
constexpr int kLastRow = 24;        // the last row a line may use

// One of the three lists: its header and whether that header is on the
// current page.
struct ActivityList {
  ActivityBlock header;
  bool header_on_page = false;
};

struct ActivityScreen {
  Context& ctx;
  std::string date_text;  // today's full date
  int row = kActivitiesFirstRow;
  bool listed_any = false;
};

void DrawHeader(ActivityScreen& s) {
  Context& ctx = s.ctx;
  SetColour(ctx, 12, 1);
  DrawDoubleFrame(ctx, 1, 1, 5, 80);
  SetColour(ctx, 10, 1);
  std::string text = RTrim(s.date_text);
  PrintAt(ctx, 3, (80 - static_cast<int>(text.size())) / 2, text);
  s.row = kActivitiesFirstRow;
  SetColour(ctx, 14, 1);
}

void NextPage(ActivityScreen& s, ActivityList& list) {
  WaitKey(s.ctx);
  SetColour(s.ctx, 14, 1);
  ClearScreen(s.ctx);
  DrawHeader(s);
  list.header_on_page = false;
}

void PrintBlock(ActivityScreen& s, const ActivityBlock& b, int fg) {
  SetColour(s.ctx, fg, 1);
  for (const ActivityText& t : b.texts) PrintAt(s.ctx, s.row + t.offset, t.col, t.text);
  SetColour(s.ctx, 14, 1);
  s.row += b.advance;
}

// Lists one entry under its list's header, printing the header first when
// it is not yet on this page, and ends the page once the row counter has
// passed row 20. An entry (with the header it needs) that would run past
// row 24 - after a long list above it, or a scheduled entry with its end
// and two comments low on the page - starts a new page instead, so that no
// line falls below the screen.
void ListEntry(ActivityScreen& s, ActivityList& list, const ActivityBlock& entry) {
  auto needed = [&] {
    return list.header_on_page ? entry.LastOffset() : list.header.advance + entry.LastOffset();
  };
  if (s.row + needed() > kLastRow && s.row > kActivitiesFirstRow) NextPage(s, list);
  if (!list.header_on_page) {
    PrintBlock(s, list.header, 11);
    list.header_on_page = true;
  }
  PrintBlock(s, entry, 14);
  s.listed_any = true;
  if (s.row > kPageBreakAfter) NextPage(s, list);
}

void ListUpcoming(ActivityScreen& s, DaySerial today) {
  ActivityList list{UpcomingHeading()};
  ForEachUpcoming(s.ctx.isam, today,
                  [&](const store::AppointmentRecord& r) { ListEntry(s, list, UpcomingLines(r)); });
}

void ListToDo(ActivityScreen& s, DaySerial today) {
  ActivityList list{ToDoHeading()};
  ForEachToDo(s.ctx.isam, today,
              [&](const store::AppointmentRecord& r) { ListEntry(s, list, ToDoLines(r, s.ctx.settings)); });
}

void ListScheduled(ActivityScreen& s, DaySerial today) {
  ActivityList list{ScheduledHeading()};
  ForEachScheduled(s.ctx.isam, today,
                   [&](const store::AppointmentRecord& r) {
                     ListEntry(s, list, ScheduledLines(r, s.ctx.settings));
                   });
}

}  // namespace

void TodaysActivities(Context& ctx) {
  const DaySerial today = Today(ctx);
  ActivityScreen s{ctx, FullDateText(today, ctx.settings)};
  SetColour(ctx, 14, 1);
  ClearScreen(ctx);
  DrawHeader(s);

  // Whether the table holds any entry: one step, not a count of them all.
  ctx.isam.MoveFirst(kChannel);
  if (!ctx.isam.AtEnd(kChannel)) {
    ListUpcoming(s, today);
    ListToDo(s, today);
    ListScheduled(s, today);
  }
  if (!s.listed_any) {
    SetColour(ctx, 14, 1);
    PrintAt(ctx, 10, 26, kCalendarIsEmpty);
    Beep(ctx);
  }

  ctx.console.Locate(24, 1);
  ctx.console.SetCursorVisible(false);
  if (Upper(AskMakeAppointment(ctx)) == "Y") {
    std::string mode = "Y";
    while (mode == "Y") AppointmentSession(ctx, mode);
  }
  ClearScreen(ctx);
}

std::string AskMakeAppointment(Context& ctx) {
  ctx.console.ResetTextWindow();
  SetColour(ctx, 14, 1);
  PrintAt(ctx, 24, 16, "Do you wish to make an appointment ? (Y)es  (N)o");
  SetColour(ctx, 12, 1);
  PrintAt(ctx, 24, 54, "Y");
  PrintAt(ctx, 24, 61, "N");
  SetColour(ctx, 14, 1);
  for (;;) {
    platform::Key key = ctx.console.WaitKey();
    if (!key.extended) {
      switch (key.code) {
        case 'Y': case 'y': case 'N': case 'n':
          return std::string(1, static_cast<char>(key.code));
      }
    }
    Beep(ctx);
  }
}

}  // namespace pelm
