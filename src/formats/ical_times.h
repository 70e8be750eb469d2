// The times of the iCalendar import: day numbers of any year, local time
// from the time zone a time is written in, the occurrence a time names,
// and the time zones themselves (those of the file and those the system
// knows by name), all through libical.
#pragma once

#include <libical/ical.h>

#include <chrono>
#include <map>
#include <string>

namespace pelm::exchange {

inline constexpr int kMinutesPerDay = 24 * 60;

// Day numbers of any year, 1 being 1 January 1980 as in the date model.
int DayOf(int y, int m, int d);
std::chrono::year_month_day CivilOf(int day_number);

// a / b rounded down, for negative a too.
long long FloorDiv(long long a, long long b);

// A moment of local time: its day number and the minute of that day.
struct Wall {
  int day = 0;
  int minute = 0;
  long long Minutes() const { return day * static_cast<long long>(kMinutesPerDay) + minute; }
  static Wall At(long long minutes) {
    return {static_cast<int>(FloorDiv(minutes, kMinutesPerDay)),
            static_cast<int>(minutes - FloorDiv(minutes, kMinutesPerDay) * kMinutesPerDay)};
  }
};

// The local time of a time written in `zone` (nullptr: a floating time or
// a date, taken as it stands).
Wall Localize(const icaltimetype& t, const icaltimezone* zone);

// The occurrence a time names, as the UID table keeps it: yyyymmdd for a
// date, the time in UTC for a time of a zone, the time as written for a
// floating one.
std::string RidOf(const icaltimetype& t, const icaltimezone* zone);

// The time zones of the file (its VTIMEZONE components) and those the
// system knows by name. A TZID names a zone of the file first; else, in
// this order, a zone of the system's own: by that name, by libical's own
// prefixed form, by the Olson name that ends a prefixed TZID as Mozilla
// and other writers give them ("/mozilla.org/20070129_1/America/New_York",
// "/softwarestudio.org/Olson_20011030_5/America/New_York"), or by the
// Windows name that Outlook writes ("Eastern Standard Time"), through the
// Unicode consortium's table of Windows zones that ICU holds.
class Zones {
 public:
  Zones() = default;
  ~Zones();
  Zones(const Zones&) = delete;
  Zones& operator=(const Zones&) = delete;

  // A VTIMEZONE component of the file, as its text.
  void Add(const std::string& text);
  // The zone named by a TZID, nullptr when neither the file nor the system
  // knows it.
  const icaltimezone* Find(const std::string& tzid);

 private:
  std::map<std::string, icaltimezone*> own_;
  std::map<std::string, const icaltimezone*> system_;  // each TZID looked up once, nullptr for none
};

// The system's zone that a TZID names, by the rules above (without the
// file's zones); nullptr for none.
const icaltimezone* SystemZone(const std::string& tzid);

}  // namespace pelm::exchange
