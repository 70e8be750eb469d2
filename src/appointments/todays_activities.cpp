// Today's activities on the screen.
#include "appointments/todays_activities.h"

#include <algorithm>
#include <vector>

#include "appointments/session.h"
#include "dates/date_fields.h"
#include "model/activities.h"
#include "model/entry_rules.h"
#include "model/text.h"
#include "platform/keys.h"
#include "shell/screen.h"
#include "shell/windows.h"
#include "store/schema.h"

namespace pelm {

namespace {

constexpr int kChannel = store::kTimeChannel;

// A comment is shown when it holds anything but blanks and zero bytes.
bool HasText(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c != ' ' && c != '\0'; });
}

}  // namespace

void CarryForwardToDo(Context& ctx) { CarryForwardToDo(ctx.isam, Today(ctx)); }

namespace {

// --- The listing --------------------------------------------------------------

constexpr int kFirstRow = 6;        // the row below the header
constexpr int kPageBreakAfter = 20;  // a page ends once the row passes this
constexpr int kLastRow = 24;        // the last row a line may use

// One printed text of a list, `offset` rows below the row counter.
struct ListText {
  int offset;
  int col;
  std::string text;
};

// The texts of one list header or one entry, and how far they move the row
// counter.
struct Block {
  std::vector<ListText> texts;
  int advance = 0;
  int LastOffset() const {
    int last = 0;
    for (const ListText& t : texts) last = std::max(last, t.offset);
    return last;
  }
};

// One of the three lists: its header and whether that header is on the
// current page.
struct ActivityList {
  Block header;
  bool header_on_page = false;
};

struct ActivityScreen {
  Context& ctx;
  std::string date_text;  // today's full date
  int row = kFirstRow;
  bool listed_any = false;
};

void DrawHeader(ActivityScreen& s) {
  Context& ctx = s.ctx;
  SetColour(ctx, 12, 1);
  DrawDoubleFrame(ctx, 1, 1, 5, 80);
  SetColour(ctx, 10, 1);
  std::string text = RTrim(s.date_text);
  PrintAt(ctx, 3, (80 - static_cast<int>(text.size())) / 2, text);
  s.row = kFirstRow;
  SetColour(ctx, 14, 1);
}

void NextPage(ActivityScreen& s, ActivityList& list) {
  WaitKey(s.ctx);
  SetColour(s.ctx, 14, 1);
  ClearScreen(s.ctx);
  DrawHeader(s);
  list.header_on_page = false;
}

void PrintBlock(ActivityScreen& s, const Block& b, int fg) {
  SetColour(s.ctx, fg, 1);
  for (const ListText& t : b.texts) PrintAt(s.ctx, s.row + t.offset, t.col, t.text);
  SetColour(s.ctx, 14, 1);
  s.row += b.advance;
}

// Lists one entry under its list's header, printing the header first when
// it is not yet on this page, and ends the page once the row counter has
// passed row 20. An entry (with the header it needs) that would run past
// row 24 - after a long list above it, or a scheduled entry with its end
// and two comments low on the page - starts a new page instead, so that no
// line falls below the screen.
void ListEntry(ActivityScreen& s, ActivityList& list, const Block& entry) {
  auto needed = [&] {
    return list.header_on_page ? entry.LastOffset() : list.header.advance + entry.LastOffset();
  };
  if (s.row + needed() > kLastRow && s.row > kFirstRow) NextPage(s, list);
  if (!list.header_on_page) {
    PrintBlock(s, list.header, 11);
    list.header_on_page = true;
  }
  PrintBlock(s, entry, 14);
  s.listed_any = true;
  if (s.row > kPageBreakAfter) NextPage(s, list);
}

Block UpcomingEntry(const store::AppointmentRecord& r) {
  return {{{0, 10, ShortDateText(r.DATE)}, {0, 28, RTrim(r.EVENT)}}, 1};
}

Block ToDoEntry(const store::AppointmentRecord& r, const platform::Conventions& conventions) {
  return {{{0, 10, FormatListTime(r.TIME, conventions)}, {0, 27, RTrim(r.EVENT)}}, 1};
}

Block ScheduledEntry(const store::AppointmentRecord& r, const platform::Conventions& conventions) {
  Block b{{{0, 10, FormatListTime(r.TIME, conventions)}, {0, 27, RTrim(r.EVENT)}}, 1};
  if (r.DURATION != 0) {
    b.texts.push_back({b.advance, 6, "til " + FormatListTime(EndValue(r.TIME, r.DURATION), conventions)});
    b.advance += 2;
  }
  for (const std::string* c : {&r.COMMENT1, &r.COMMENT2}) {
    if (!HasText(*c)) continue;
    b.texts.push_back({b.advance, 29, RTrim(*c)});
    b.advance += 1;
  }
  return b;
}

void ListUpcoming(ActivityScreen& s, DaySerial today) {
  ActivityList list{{{{0, 5, " Upcoming Events . . . "}}, 2}};
  ForEachUpcoming(s.ctx.isam, today,
                  [&](const store::AppointmentRecord& r) { ListEntry(s, list, UpcomingEntry(r)); });
}

void ListToDo(ActivityScreen& s, DaySerial today) {
  ActivityList list{{{{1, 5, " Today's Activities . . ."}, {3, 7, " To Do . . ."}}, 5}};
  ForEachToDo(s.ctx.isam, today,
              [&](const store::AppointmentRecord& r) { ListEntry(s, list, ToDoEntry(r, s.ctx.settings)); });
}

void ListScheduled(ActivityScreen& s, DaySerial today) {
  ActivityList list{{{{1, 7, " Scheduled Events . . ."}}, 3}};
  ForEachScheduled(s.ctx.isam, today,
                   [&](const store::AppointmentRecord& r) { ListEntry(s, list, ScheduledEntry(r, s.ctx.settings)); });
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
    PrintAt(ctx, 10, 26, "Calendar is Empty for Today");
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
