// The day view: the entries of one day listed in a box over the lower half
// of the entry form, seven at a time, with F8 and F9 stepping to the
// previous and next day. The day shown when the view is closed is handed
// back to the form as the date of the entry being worked on.
#pragma once

#include <string>
#include <vector>

#include "model/dates.h"
#include "shell/context.h"
#include "store/records.h"

namespace pelm {

// The list text of one entry: its start in the short style (5 blanks
// without a time; the a/p mark only without a duration), " to " and its
// end with the mark (11 blanks without a duration), blanks up to 20
// characters, then the 50 characters of EVENT.
std::string DayListText(const store::AppointmentRecord& r, const platform::Conventions& conventions = {});

// The list texts of the entries of `date`, in index order, read from index
// "CalDate" of table "Time" with a seek on the date.
std::vector<std::string> ReadDayList(Context& ctx, DaySerial date);

// Which entries of the day list are on the screen: at most seven, numbered
// from 1. The moves answer false (the view rings the bell) when the list
// does not scroll or the window is already at that end.
class DayWindow {
 public:
  static constexpr int kRows = 7;
  explicit DayWindow(int count) : count_(count) {}
  int first() const { return first_; }
  int last() const { return count_ < first_ + kRows - 1 ? count_ : first_ + kRows - 1; }
  bool Up();
  bool Down();
  bool PageUp();
  bool PageDown();

 private:
  bool Scrolls() const { return count_ > kRows; }
  int count_;
  int first_ = 1;
};

// Shows the day view of `date` and waits for Enter, Esc or F1; F8 and F9
// change `date` by one day within 1 January 1980 - 31 December 2100 and
// show its long date in the form's Date field. Leaves index "CalDate"
// current, rows 13-24 blank and the form's key lines and labels drawn
// again; ctx.Appointment is not touched.
void DayView(Context& ctx, DaySerial& date);

}  // namespace pelm
