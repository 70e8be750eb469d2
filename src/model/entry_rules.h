// The appointment rules: what each field of an entry holds, how the user's
// text for a time, a duration, a lead and a kind is read, the texts in
// which times and durations are shown, and the checks made when an entry
// is committed to table "Time".
//
// Encodings. TIME and DURATION are hours * 3600 + minutes (not seconds):
// 9:30 A.M. is 9 * 3600 + 30, noon 43200. 0 means none. The end of an entry
// is TIME + DURATION in the same encoding, so its minute part can reach 118;
// every routine that shows or compares an end first carries whole hours out
// of the minute part. LEAD is the day number of the first day the entry is
// announced: DATE - lead days; LEAD = DATE means no lead.
//
// Entry kinds (held in MERIDIAN): blank ordinary, A to-do, P permanent,
// T and D (documented contact) removed by the date-range deletion only on
// request.
//
// The time readers and texts take the user's conventions as a parameter
// (platform::Conventions): with clock = 24 a time is typed and shown on
// the 24-hour clock. Their default is the 12-hour clock.
//
// The readers return what they made of a text, and why they refused it,
// instead of drawing: the forms echo, beep and show the messages
// themselves (appointments/entry_fields.h). Only the commits touch a
// table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/isam.h"
#include "model/dates.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "store/records.h"

namespace pelm {

// Results of the time and duration readers besides a value.
inline constexpr std::int32_t kNoTime = -1;      // a single 0: the entry has no time
inline constexpr std::int32_t kNoDuration = -1;  // empty or 0: the entry has no duration
inline constexpr std::int32_t kInvalid = 0;      // the text was refused

inline constexpr int kMaxLeadDays = 365;

// --- Times of day ------------------------------------------------------------

struct TimeEntry {
  std::int32_t value = kInvalid;  // TIME, kNoTime or kInvalid
  std::string echo;               // what the Time field shows on success
  bool bell = false;              // the text had not exactly one separator
};

// Reads a typed time. Exactly one "." is required ("9.30", "9.3a", "12.");
// the hour before it is 0-12; an "A" or "a" anywhere makes it A.M., else it
// is P.M. 12 is noon, and 12 with an A the hour after midnight ("12.30a" is
// 30, half past midnight); midnight exactly ("12.00a", "0.00a") is
// refused, as its value would read as no time. One minute digit is tens of
// minutes, none is 0, two or more are read as a number, 0-59. A
// one-character text whose value is 0 means no time. The echo is the
// value in the form style (FormTimeText), however it was typed.
//
// On the 24-hour clock the separator is "." or ":" ("14.30", "14:30";
// "9.30" is 09:30); a text without an A or P mark is the hour of the day,
// 0-23, and one with a mark is read as above, so "9.30p" is 21:30 and
// "12.30a" 00:30. Midnight exactly is refused there too. On the 12-hour
// clock a ":" is no separator ("9:30" is refused): the same text would
// mean 9:30 P.M. there and 09:30 on the other clock.
TimeEntry ParseTimeText(std::string_view text, const platform::Conventions& conventions = {});

// The clock's time of day as a text ParseTime reads back: "09.05A",
// "12.30P", "1.15P"; on the 24-hour clock "09.05", "13.15".
std::string CurrentTimeText(const platform::DateTime& now, const platform::Conventions& conventions = {});

// --- Durations ---------------------------------------------------------------

struct DurationEntry {
  std::int32_t result = kInvalid;  // DURATION, kNoDuration or kInvalid
  std::string echo;                // "1 Hr 30 Mins", " 45 Mins", 8 blanks for none
  bool bell = false;
  bool too_long = false;  // refused because the entry would run past midnight
};

// Reads a typed duration for an entry starting at `start` (a TIME; values
// below 1 count as midnight). "h.mm" is hours (0-12) and minutes, one digit
// after the "." meaning tens; a bare number is minutes, 0-59. A bare 1-5 is
// read as that many minutes, never tens ("3" is 3 minutes and echoes
// " 3 Mins"): only digits after a "." stand for tens. An entry may not end
// after 23:59:59.
DurationEntry ParseDurationText(std::string_view text, std::int32_t start);

// True when an entry from `start` lasting `duration` ends within its day.
bool EndsWithinDay(std::int32_t start, std::int32_t duration);

// --- Leads -------------------------------------------------------------------

// The typed number of lead days (sign included; 0 for an empty text).
long long LeadDaysTyped(std::string_view text);
bool IsValidLeadDays(long long days);  // 0-365
// True when a lead of `days` on an entry dated `date` is 0-365 days and
// does not begin before the calendar's first day, 1 January 1980: an
// entry on 3 January 1980 may be announced 2 days ahead, not 3.
bool IsValidLead(std::int32_t date, long long days);
// True when a stored LEAD begins before the calendar's first day (no lead,
// LEAD = DATE, never does).
bool LeadBeginsTooEarly(std::int32_t date, std::int32_t lead);
// Days shown back for an entry: DATE - LEAD.
std::int32_t LeadDaysOf(const store::AppointmentRecord& r);

// --- Sums over stored values --------------------------------------------------
// A damaged record may hold any 32-bit values; these sums are held within
// the 32-bit range instead of overflowing. For the values the program
// stores they are the plain sums.

// TIME + DURATION, the end of an entry.
std::int32_t EndValue(std::int32_t time, std::int32_t duration);
// A day number (DATE or LEAD) moved by `days`.
std::int32_t AddDays(std::int32_t day, long long days);

// --- Kinds -------------------------------------------------------------------

// The stored kind of a typed one: a blank for none, or A, P or T (either
// case) as a capital; nullopt for any other text.
std::optional<std::string> EntryKind(std::string_view typed);
// A to-do entry: kind A. The kind is held in capitals, but the indexes
// compare it without regard to case, so a small "a" counts as well.
bool IsToDo(const store::AppointmentRecord& r);

// --- Showing times and durations ---------------------------------------------

// The hour and minute of a TIME or end value, whole hours carried out of the
// minute part (values below 0 count as 0).
struct ClockTime {
  int hour = 0;    // 0-23 for a time of day; an end may reach 24
  int minute = 0;  // 0-59
  bool pm = false;
  // The hour on a 12-hour clock: 13-23 as 1-11, and the hour after
  // midnight as 12 (with A.M.), as a time typed "12.30a" is echoed.
  int Hour12() const { return hour > 12 ? hour - 12 : hour == 0 ? 12 : hour; }
};
ClockTime CarryTime(std::int32_t value);

// Every style shows a time on the 24-hour clock as "09:30", "14:30",
// "00:30" (an end carried past midnight as "24:15"), without a mark.
//
// Form style: "9:30 A. M.", "12:15 P. M.", "12:30 A. M." for half past
// midnight.
std::string FormTimeText(std::int32_t value, const platform::Conventions& conventions = {});
// List style: " 9:30 A. M.", "10:05 P. M.", "" for a TIME of 0.
std::string FormatListTime(std::int32_t value, const platform::Conventions& conventions = {});
// Short style: " 9:30", with " a" or " p" when `mark` is asked for.
std::string FormatShortTime(std::int32_t value, bool mark, const platform::Conventions& conventions = {});
// "1 Hr.  30 Mins.", "2 Hrs. ", " 45 Mins.", "" for none.
std::string FormatDuration(std::int32_t value);

// --- The commits ---------------------------------------------------------------

// Outcome codes of the commits: the first check that refused the entry.
inline constexpr int kCommitted = 0;
inline constexpr int kBadKind = 1;     // EntryKind refuses the kind
inline constexpr int kBlankEvent = 2;  // the event is blank
inline constexpr int kBadLead = 3;     // the lead is outside 0-365 days or too early

// Checks the kind and the event of `r`, then inserts it into table "Time"
// (channel 1; it is current). A to-do entry loses its time; a time below 1
// is stored as 0. A refused entry leaves `r` exactly as it was.
int CommitNewAppointment(engine::Isam& isam, store::AppointmentRecord& r);

// Checks the kind, the event and the lead typed in the edit form (refused
// when outside 0-365 or beginning before 1 January 1980; an empty text
// keeps LEAD, which must not begin before that day either, as it may once
// the entry has moved to an earlier date), then rewrites the current
// record of table "Time" with `r`. The caller has made the opened entry
// current. A refused entry leaves `r` as it was.
int CommitChangedAppointment(engine::Isam& isam, store::AppointmentRecord& r, std::string_view lead_text);

}  // namespace pelm
