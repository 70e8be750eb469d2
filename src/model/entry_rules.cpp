// The appointment rules: readers for typed times, durations, leads and
// kinds, the time and duration texts, and the two commits.
#include "model/entry_rules.h"

#include <algorithm>
#include <limits>

#include "model/record_identity.h"
#include "model/text.h"
#include "store/schema.h"

namespace pelm {
namespace {

// The characters of `text` found in `allowed`.
std::string Keep(std::string_view text, std::string_view allowed) {
  std::string out;
  for (char c : text)
    if (allowed.find(c) != std::string_view::npos) out.push_back(c);
  return out;
}

// The separators between the hour and the minutes: "." on either clock,
// ":" on the 24-hour clock as well.
std::string_view Separators(const platform::Conventions& conventions) {
  return conventions.TwentyFourHour() ? ".:" : ".";
}

int CountSeparators(std::string_view text, std::string_view separators) {
  return static_cast<int>(
      std::count_if(text.begin(), text.end(), [&](char c) { return separators.find(c) != std::string_view::npos; }));
}

// Minutes from the digits after a ".": none is 0, one digit is tens, more
// are read as a number (so they may well fall outside 0-59).
long long MinuteDigits(std::string_view digits) {
  if (digits.empty()) return 0;
  if (digits.size() == 1) return (digits[0] - '0') * 10;
  return LeadingValue(digits);
}

std::string TwoDigits(int n) {
  std::string s = std::to_string(n);
  return n < 10 ? "0" + s : s;
}

bool HasMark(std::string_view text, char upper) {
  return text.find(upper) != std::string_view::npos ||
         text.find(static_cast<char>(upper - 'A' + 'a')) != std::string_view::npos;
}

// "09:30" on the 24-hour clock.
std::string Clock24Text(const ClockTime& t) { return TwoDigits(t.hour) + ":" + TwoDigits(t.minute); }

}  // namespace

// --- Times of day ------------------------------------------------------------

TimeEntry ParseTimeText(std::string_view text, const platform::Conventions& conventions) {
  TimeEntry t;
  if (text.size() == 1 && NumericValue(text) == 0) {
    t.value = kNoTime;
    return t;
  }
  const std::string_view separators = Separators(conventions);
  std::string kept = Keep(text, std::string("0123456789") + std::string(separators));
  if (CountSeparators(text, separators) != 1) {
    t.bell = true;
    return t;
  }
  std::size_t point = kept.find_first_of(separators);
  std::string hour_digits = kept.substr(0, point);
  std::string minute_digits = kept.substr(point + 1);

  // On the 24-hour clock a time without a mark is the hour of the day.
  const bool am = HasMark(text, 'A');
  const bool hour_of_day_typed = conventions.TwentyFourHour() && !am && !HasMark(text, 'P');
  long long hours = LeadingValue(hour_digits);
  if (hours < 0 || hours > (hour_of_day_typed ? 23 : 12)) return t;
  long long minutes = MinuteDigits(minute_digits);
  if (minutes < 0 || minutes > 59) return t;

  // 12 with an A is the hour after midnight, hour 0 of the day, as the
  // echo's "12:30 A. M." says; without it, noon. Midnight exactly cannot be
  // told from "no time" (both are 0) and is refused.
  long long hour_of_day = hours;
  if (!hour_of_day_typed) {
    if (am && hours == 12) hour_of_day = 0;
    if (!am && hours != 12) hour_of_day += 12;
  }
  const long long value = hour_of_day * 3600 + minutes;
  if (value == 0) return t;
  t.value = static_cast<std::int32_t>(value);
  // The value as every stored time is shown: "12.30a", "0.30a" and ".30a"
  // are one time, and all read back as 12:30 A. M.
  t.echo = FormTimeText(t.value, conventions);
  return t;
}

std::string CurrentTimeText(const platform::DateTime& now, const platform::Conventions& conventions) {
  std::string minutes = TwoDigits(now.minute);
  if (conventions.TwentyFourHour()) return TwoDigits(now.hour) + "." + minutes;
  if (now.hour == 12) return "12." + minutes + "P";
  if (now.hour < 12) return TwoDigits(now.hour) + "." + minutes + "A";
  return std::to_string(now.hour - 12) + "." + minutes + "P";
}

// --- Durations ---------------------------------------------------------------

bool EndsWithinDay(std::int32_t start, std::int32_t duration) {
  long long s = std::max<std::int32_t>(start, 0);
  long long d = std::max<std::int32_t>(duration, 0);
  long long end = (s / 3600 + d / 3600) * 3600 + (s % 3600 + d % 3600) * 60;
  return end <= 86399;
}

DurationEntry ParseDurationText(std::string_view text, std::int32_t start) {
  DurationEntry r;
  std::string kept = Keep(text, "1234567890.");
  int points = CountSeparators(kept, ".");
  if (kept.empty() || NumericValue(kept) == 0) {
    r.result = kNoDuration;
    r.echo = Blanks(8);
    return r;
  }
  if (points > 1) {
    r.bell = true;
    return r;
  }
  long long hours = 0, minutes = 0;
  if (points == 0) {
    // A bare number is minutes, whatever its number of digits.
    minutes = LeadingValue(kept);
    if (minutes < 0 || minutes > 59) {
      r.bell = true;
      return r;
    }
  } else {
    std::size_t point = kept.find('.');
    hours = LeadingValue(kept.substr(0, point));
    minutes = MinuteDigits(std::string_view(kept).substr(point + 1));
    if (minutes < 0 || minutes > 59 || hours < 0 || hours > 12) {
      r.bell = true;
      return r;
    }
  }

  std::string hour_part = hours == 0 ? "" : hours == 1 ? "1 Hr" : std::to_string(hours) + " Hrs";
  std::string minute_part = minutes == 0 ? "" : std::to_string(minutes) + " Mins";
  r.echo = hour_part + " " + minute_part;
  r.result = static_cast<std::int32_t>(hours * 3600 + minutes);

  if (!EndsWithinDay(start, r.result)) {
    r.result = kInvalid;
    r.bell = true;
    r.too_long = true;
  }
  return r;
}

// --- Leads -------------------------------------------------------------------

long long LeadDaysTyped(std::string_view text) { return LeadingValue(text); }

bool IsValidLeadDays(long long days) { return days >= 0 && days <= kMaxLeadDays; }

bool IsValidLead(std::int32_t date, long long days) {
  return IsValidLeadDays(days) && (days == 0 || AddDays(date, -days) >= kFirstDay);
}

bool LeadBeginsTooEarly(std::int32_t date, std::int32_t lead) { return lead != date && lead < kFirstDay; }

std::int32_t LeadDaysOf(const store::AppointmentRecord& r) { return AddDays(r.DATE, -static_cast<long long>(r.LEAD)); }

// --- Sums over stored values --------------------------------------------------

namespace {
std::int32_t Held(long long v) {
  return static_cast<std::int32_t>(std::clamp<long long>(v, std::numeric_limits<std::int32_t>::min(),
                                                         std::numeric_limits<std::int32_t>::max()));
}
}  // namespace

std::int32_t EndValue(std::int32_t time, std::int32_t duration) {
  return Held(static_cast<long long>(time) + duration);
}

std::int32_t AddDays(std::int32_t day, long long days) { return Held(day + days); }

// --- Showing times, durations and dates -------------------------------------

ClockTime CarryTime(std::int32_t value) {
  std::int32_t v = std::max<std::int32_t>(value, 0);
  ClockTime t;
  t.hour = v / 3600;
  t.minute = v % 3600;
  t.hour += t.minute / 60;
  t.minute %= 60;
  long long carried = static_cast<long long>(t.hour) * 3600 + t.minute;
  t.pm = carried >= 43200 && carried <= 86399;
  return t;
}

std::string FormTimeText(std::int32_t value, const platform::Conventions& conventions) {
  ClockTime t = CarryTime(value);
  if (conventions.TwentyFourHour()) return Clock24Text(t);
  return std::to_string(t.Hour12()) + ":" + TwoDigits(t.minute) + (t.pm ? " P. M." : " A. M.");
}

namespace {
std::string PaddedClock(const ClockTime& t) {
  int h = t.Hour12();
  return (h < 10 ? " " : "") + std::to_string(h) + ":" + TwoDigits(t.minute);
}
}  // namespace

std::string FormatListTime(std::int32_t value, const platform::Conventions& conventions) {
  if (value <= 0) return "";
  ClockTime t = CarryTime(value);
  if (conventions.TwentyFourHour()) return Clock24Text(t);
  return PaddedClock(t) + (t.pm ? " P. M." : " A. M.");
}

std::string FormatShortTime(std::int32_t value, bool mark, const platform::Conventions& conventions) {
  ClockTime t = CarryTime(value);
  if (conventions.TwentyFourHour()) return Clock24Text(t);
  std::string s = PaddedClock(t);
  if (mark) s += t.pm ? " p" : " a";
  return s;
}

std::string FormatDuration(std::int32_t value) {
  std::int32_t v = std::max<std::int32_t>(value, 0);
  int hours = v / 3600;
  int minutes = v % 3600;
  std::string minute_part = minutes == 0 ? "" : " " + std::to_string(minutes) + " Mins.";
  if (hours == 0) return minute_part;
  if (hours == 1) return "1 Hr. " + minute_part;
  return std::to_string(hours) + " Hrs. " + minute_part;
}

// --- Kinds -------------------------------------------------------------------

std::optional<std::string> EntryKind(std::string_view typed) {
  const std::string k = Upper(RTrim(typed));
  if (k.empty()) return std::string(" ");
  if (k == "A" || k == "P" || k == "T") return k;
  return std::nullopt;
}

bool IsToDo(const store::AppointmentRecord& r) { return Upper(r.MERIDIAN.substr(0, 1)) == "A"; }

// --- The commits ---------------------------------------------------------------

namespace {

// The kind and time of a committed entry: a to-do entry has no time, and
// "no time" is stored as 0.
void ApplyKind(store::AppointmentRecord& r, const std::string& kind) {
  r.MERIDIAN = kind;
  if (kind == "A") r.TIME = 0;
  if (r.TIME < 1) r.TIME = 0;
}

}  // namespace

int CommitNewAppointment(engine::Isam& isam, store::AppointmentRecord& r) {
  const std::optional<std::string> kind = EntryKind(r.MERIDIAN);
  if (!kind) return kBadKind;
  if (IsBlank(r.EVENT)) return kBlankEvent;
  ApplyKind(r, *kind);
  store::Insert(isam, store::kTimeChannel, r);
  GiveUid(isam, Book::kCalendar, isam.CurrentRecordId(store::kTimeChannel));
  return kCommitted;
}

int CommitChangedAppointment(engine::Isam& isam, store::AppointmentRecord& r, std::string_view lead_text) {
  const std::optional<std::string> kind = EntryKind(r.MERIDIAN);
  if (!kind) return kBadKind;
  if (IsBlank(r.EVENT)) return kBlankEvent;
  // An empty lead text keeps LEAD: either nothing was typed, or the erase
  // key has already set LEAD to DATE.
  std::int32_t lead = r.LEAD;
  if (!RTrim(lead_text).empty()) {
    long long days = LeadDaysTyped(lead_text);
    if (!IsValidLead(r.DATE, days)) return kBadLead;
    lead = AddDays(r.DATE, -days);
  } else if (LeadBeginsTooEarly(r.DATE, lead)) {
    return kBadLead;
  }
  ApplyKind(r, *kind);
  r.LEAD = lead;
  store::Update(isam, store::kTimeChannel, r);
  return kCommitted;
}

}  // namespace pelm
