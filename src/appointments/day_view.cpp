// The day view.
#include "appointments/day_view.h"

#include <algorithm>

#include "appointments/form.h"
#include "model/entry_rules.h"
#include "model/text.h"
#include "platform/keys.h"
#include "shell/screen.h"
#include "shell/windows.h"
#include "store/schema.h"

namespace pelm {

std::string DayListText(const store::AppointmentRecord& r, const platform::Conventions& conventions) {
  std::string text = r.TIME > 0 ? FormatShortTime(r.TIME, r.DURATION <= 0, conventions) : Blanks(5);
  text += r.DURATION > 0 ? " to " + FormatShortTime(EndValue(r.TIME, r.DURATION), true, conventions) : Blanks(11);
  return Pad(text, 20) + Pad(r.EVENT, 50);
}

std::vector<std::string> ReadDayList(Context& ctx, DaySerial date) {
  engine::Isam& isam = ctx.isam;
  constexpr int ch = store::kTimeChannel;
  std::vector<std::string> list;
  // The seek relies on index "CalDate" being current; DayView selects it before its first read.
  isam.SeekGreaterOrEqual(ch, {engine::Value(date)});
  store::AppointmentRecord entry;
  while (!isam.AtEnd(ch)) {
    store::Retrieve(isam, ch, entry);
    if (entry.DATE != date) break;
    list.push_back(DayListText(entry, ctx.settings));
    isam.MoveNext(ch);
  }
  return list;
}

bool DayWindow::Up() {
  if (!Scrolls() || first_ == 1) return false;
  --first_;
  return true;
}

bool DayWindow::Down() {
  if (!Scrolls() || last() == count_) return false;
  ++first_;
  return true;
}

bool DayWindow::PageUp() {
  if (!Scrolls() || first_ == 1) return false;
  first_ = std::max(1, first_ - kRows);
  return true;
}

bool DayWindow::PageDown() {
  if (!Scrolls() || last() == count_) return false;
  // The last page is kept full: with 10 entries, a page down from 1 goes to 4, not 8, and shows 4
  // to 10.
  first_ = std::min(count_ - kRows + 1, first_ + kRows);
  return true;
}

namespace {

void DrawDayBox(Context& ctx) {
  SetColour(ctx, 12, 1);
  DrawDoubleFrame(ctx, 13, 1, 22, 80);
  SetColour(ctx, 10, 1);
  PrintAt(ctx, 24, 16, "ESC, F1 - End, F8 - Previous Day, F9 - Next Day");
  SetColour(ctx, 14, 1);
}

void ShowWindow(Context& ctx, const std::vector<std::string>& list, const DayWindow& w) {
  for (int i = w.first(); i <= w.last(); ++i) {
    const std::string& text = list[static_cast<std::size_t>(i - 1)];
    int row = 14 + (i - w.first());
    SetColour(ctx, 14, 1);
    // Blanking from column 1 also wipes the left side of the frame, so it is drawn again just
    // below.
    BlankAt(ctx, row, 1, 79);
    SetColour(ctx, 12, 1);
    PrintAt(ctx, row, 1, "\xBA");
    std::string times = text.substr(0, 20);
    SetColour(ctx, 10, 1);
    PrintAt(ctx, row, 3, times);
    SetColour(ctx, 14, 1);
    // The search covers only the 20 characters of the times, so a "to" inside the event text is
    // not picked out. The times start at column 3, hence the offset.
    if (auto p = times.find("to"); p != std::string::npos) PrintAt(ctx, row, static_cast<int>(p) + 3, "to");
    // Position 19 is the last one of the times part, so the event itself, from position 20, starts
    // at column 24.
    PrintAt(ctx, row, 23, RTrim(std::string_view(text).substr(19)));
  }
}

void EndView(Context& ctx) {
  SetColour(ctx, 14, 1);
  BlankArea(ctx, 13, 1, 24, 80);
  AppointmentKeyLines(ctx);
  DrawAppointmentForm(ctx);
}

}  // namespace

void DayView(Context& ctx, DaySerial& date) {
  namespace k = platform::keys;
  ctx.isam.SetIndex(store::kTimeChannel, "CalDate");
  for (;;) {
    std::vector<std::string> list = ReadDayList(ctx, date);
    MonoAccent(ctx);
    DrawDayBox(ctx);
    DayWindow window(static_cast<int>(list.size()));
    if (list.empty()) {
      SetColour(ctx, 14, 1);
      PrintAt(ctx, 17, 31, "Calendar is Empty");
    } else {
      ShowWindow(ctx, list, window);
    }

    bool step = false;
    while (!step) {
      HideCursor(ctx);
      platform::Key key = ctx.console.WaitKey();
      bool moved = false;
      if (key == k::Enter || key == k::Esc || key == k::F(1)) {
        EndView(ctx);
        return;
      } else if (key == k::Up) {
        moved = window.Up();
      } else if (key == k::Down) {
        moved = window.Down();
      } else if (key == k::PgUp) {
        moved = window.PageUp();
      } else if (key == k::PgDn) {
        moved = window.PageDown();
      } else if (key == k::F(8) || key == k::F(9)) {
        bool back = key == k::F(8);
        // At the first or last day the date stays and the bell rings, but the same day is still
        // read and drawn again.
        if (back ? date > kFirstDay : date < kLastDay) date += back ? -1 : 1;
        else Beep(ctx);
        step = true;
        continue;
      }
      if (moved) ShowWindow(ctx, list, window);
      else Beep(ctx);
    }

    SetColour(ctx, 14, 1);
    // Rows of the old day must be blanked first, since a shorter list would not paint over them.
    BlankArea(ctx, 13, 1, 21, 80);
    DrawDayBox(ctx);
    BlankAt(ctx, 4, 17, 20);
    ShowFormDate(ctx, date);
  }
}

}  // namespace pelm
