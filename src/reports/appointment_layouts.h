// How the appointment reports lay out their entries: the texts made for one
// entry (month heading, day line, day heading, time range), which entries
// a report keeps, and the writers of the four layouts - the monitor and
// the continuous printing of the date-range report, its page-per-day
// printing, and the event search.
//
// The writers read table "Time" in "CalDate" order (date, time, event) and
// write through a ReportStream; they leave the table's current record
// wherever the walk ended (the callers move to the first record).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/dates.h"
#include "reports/output.h"
#include "shell/context.h"
#include "store/records.h"

namespace pelm {

// --- Texts of one entry --------------------------------------------------------

// The texts of a date take the order of the user's conventions; the day
// line, which shows no month, is the same in every order.
//
// "Jan,  1992": the month short name, ", " and the year with a leading
// blank; "1992 Jan" when the year comes first (ymd).
std::string MonthHeading(DaySerial d, const platform::Conventions& conventions = {});
// "Wedensday, 1st": the weekday name, ", " and the day with its suffix.
std::string DayLine(DaySerial d);
// "Wedensday, Jan  1st,  1992": the heading of a page of the page-per-day
// printing, the day with its suffix right-aligned in four characters;
// "Wedensday,  1st Jan  1992" (dmy), "Wedensday,  1992 Jan  1st" (ymd).
std::string DayHeading(DaySerial d, const platform::Conventions& conventions = {});

// Which report a time range is made for: the rules for the A.M./P.M. mark
// and for empty parts differ slightly between them.
enum class TimeStyle {
  kMonitor,  // start marked when DURATION is 0
  kPrinted,  // start marked when DURATION is 0 or less
  kSearch,   // as the monitor, empty parts kept as blanks (5 and 10)
};
// " 9:30 to 10:30 a", " 2:00 p", "" for no time; "09:30 to 10:30" on the
// 24-hour clock.
std::string TimeRange(const store::AppointmentRecord& r, TimeStyle style,
                      const platform::Conventions& conventions = {});

// --- Which entries a report keeps ----------------------------------------------

struct DateRange {
  DaySerial begin = 0;
  DaySerial end = 0;
};

struct EntrySelection {
  DateRange range;
  // The date-range report after N at the all-events question: the kind
  // flags (elements 1-5, -1 set) decide.
  bool use_kinds = false;
  std::array<int, 6> kinds{};
  // The event search: the text (any case) must occur in EVENT, COMMENT1 or
  // COMMENT2, compared in upper case; an empty text keeps every entry.
  bool use_text = false;
  std::string text;
};

// Flag 1 set leaves out entries of blank kind; flags 2-5 clear leave out
// "A", "D", "T" and "P" entries. Any other kind is never left out.
bool KindPasses(const std::array<int, 6>& kinds, const std::string& kind);
bool TextOccurs(const store::AppointmentRecord& r, const std::string& text);
bool Keeps(const EntrySelection& s, const store::AppointmentRecord& r);

// --- The layouts -----------------------------------------------------------------

// Page lengths.
inline constexpr int kMonitorPageLength = 19;
inline constexpr int kPrintedPageLength = 55;
inline constexpr int kSearchScreenPageLength = 18;
// A page of the page-per-day printing ends after this many lines.
inline constexpr int kDayPageLines = 48;

// The block layout of the date-range report on the monitor (P 19, page
// ends at P - 3) or printed continuously (P 55, page ends at P); ends with
// a form feed on paper. Nothing is written for the end on the screen (the
// caller asks the closing question).
void WriteDateRangeBlocks(Context& ctx, ReportStream& out, const EntrySelection& s);
// The page-per-day printing: a page for each day headed by DayHeading and
// a rule, a fresh page with the same heading after 48 lines, and a form
// feed at the end.
void WritePagePerDay(Context& ctx, ReportStream& out, const EntrySelection& s);
// The search's blocks (P 55 on paper, 18 on the screen): a form feed at
// the end on paper. Returns false when the user stopped the listing with
// Esc at a page pause on the screen.
bool WriteSearchBlocks(Context& ctx, ReportStream& out, const EntrySelection& s);

}  // namespace pelm
