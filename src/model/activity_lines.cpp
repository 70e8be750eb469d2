/*
 * Turns entry records and fixed headings into blocks of positioned texts, drawing nothing itself.
 * Offsets count from the row counter as it stands before the block, and `advance` then carries the
 * counter past it, so blocks can be stacked.
 */
#include "model/activity_lines.h"

#include <algorithm>

#include "model/dates.h"
#include "model/entry_rules.h"
#include "model/text.h"

namespace pelm {
namespace {

// A comment is shown when it holds anything but blanks and zero bytes.
bool HasText(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c != ' ' && c != '\0'; });
}

}  // namespace

// Gives 0 for a block without texts. `advance` also counts empty rows below the last text: the
// to-do heading ends at offset 3 but advances 5.
int ActivityBlock::LastOffset() const {
  int last = 0;
  for (const ActivityText& t : texts) last = std::max(last, t.offset);
  return last;
}

ActivityBlock UpcomingHeading() { return {{{0, 5, " Upcoming Events . . . "}}, 2}; }

ActivityBlock ToDoHeading() { return {{{1, 5, " Today's Activities . . ."}, {3, 7, " To Do . . ."}}, 5}; }

ActivityBlock ScheduledHeading() { return {{{1, 7, " Scheduled Events . . ."}}, 3}; }

ActivityBlock UpcomingLines(const store::AppointmentRecord& r) {
  return {{{0, 10, ShortDateText(r.DATE)}, {0, 28, RTrim(r.EVENT)}}, 1};
}

ActivityBlock ToDoLines(const store::AppointmentRecord& r, const platform::Conventions& conventions) {
  return {{{0, 10, FormatListTime(r.TIME, conventions)}, {0, 27, RTrim(r.EVENT)}}, 1};
}

ActivityBlock ScheduledLines(const store::AppointmentRecord& r, const platform::Conventions& conventions) {
  ActivityBlock b{{{0, 10, FormatListTime(r.TIME, conventions)}, {0, 27, RTrim(r.EVENT)}}, 1};
  // `advance` doubles as the next free row, so each text is placed before it grows. A duration and
  // two comments give offsets 0, 1, 3 and 4, and an advance of 5.
  if (r.DURATION != 0) {
    b.texts.push_back({b.advance, 6, "til " + FormatListTime(EndValue(r.TIME, r.DURATION), conventions)});
    b.advance += 2;
  }
  for (const std::string* c : {&r.COMMENT1, &r.COMMENT2}) {
    // A skipped comment takes no row, so COMMENT2 moves up when COMMENT1 is blank.
    if (!HasText(*c)) continue;
    b.texts.push_back({b.advance, 29, RTrim(*c)});
    b.advance += 1;
  }
  return b;
}

}  // namespace pelm
