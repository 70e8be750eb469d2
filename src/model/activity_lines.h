// The lines of today's activities: what each list's heading and each
// entry show, at which column, and how far each moves the row counter.
// The screen (appointments/todays_activities.h) draws them in its colours
// and pages; the agenda command (commands/agenda.h) prints them as text, so
// the two say the same in the same places. Texts are record text (code
// page 437).
#pragma once

#include <string>
#include <vector>

#include "platform/settings.h"
#include "store/records.h"

namespace pelm {

// The row of the screen below the header, where the lists begin.
inline constexpr int kActivitiesFirstRow = 6;

// The times are in the list style of the user's conventions (the 12- or
// the 24-hour clock).

// Shown when no list has an entry.
inline constexpr const char* kCalendarIsEmpty = "Calendar is Empty for Today";

// One text, `offset` rows below the row counter, from column `col` (1-80).
struct ActivityText {
  int offset;
  int col;
  std::string text;
};

// The texts of one heading or one entry, and how many rows they move the
// row counter on.
struct ActivityBlock {
  std::vector<ActivityText> texts;
  int advance = 0;
  // The offset of its lowest text.
  int LastOffset() const;
};

// The headings: " Upcoming Events . . . "; " Today's Activities . . ." with
// " To Do . . ." below it; " Scheduled Events . . .".
ActivityBlock UpcomingHeading();
ActivityBlock ToDoHeading();
ActivityBlock ScheduledHeading();

// An upcoming entry: its short date ("Wedensday,23rd") and its event.
ActivityBlock UpcomingLines(const store::AppointmentRecord& r);
// A to-do entry: its time in the list style and its event.
ActivityBlock ToDoLines(const store::AppointmentRecord& r, const platform::Conventions& conventions = {});
// A scheduled entry: its time and event; "til" and its end below them,
// followed by an empty row, when it has a duration; then each comment that
// holds more than blanks and zero bytes.
ActivityBlock ScheduledLines(const store::AppointmentRecord& r, const platform::Conventions& conventions = {});

}  // namespace pelm
