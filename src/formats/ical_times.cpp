/*
 * Converts libical times to local day and minute numbers and to occurrence keys, and finds the
 * zone a TZID names. With a zone, Localize and RidOf both go through the absolute moment, one on
 * to local time and the other to UTC; without one they use the fields as written. Zones asks the
 * file's own zones first and then SystemZone, so a VTIMEZONE has to be added before the times that
 * name it are converted. It owns only the zones it built, and pointers to those end with it.
 */
#include "formats/ical_times.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <ctime>

namespace pelm::exchange {

int DayOf(int y, int m, int d) {
  using namespace std::chrono;
  const sys_days days{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}};
  // 1 January 1980 is day 3652 after 1 January 1970 (ten years of 365 days and two leap days), so
  // it gets 1, and the day before gets 0.
  return static_cast<int>(days.time_since_epoch().count()) - 3651;
}

std::chrono::year_month_day CivilOf(int day_number) {
  using namespace std::chrono;
  return year_month_day{sys_days{days{day_number + 3651}}};
}

// C++ division rounds toward zero, so a remainder with unlike signs takes one off: -1 / 1440 gives
// 0, corrected to -1. Wall::At(-1) is thus minute 1439 of day -1.
long long FloorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

Wall Localize(const icaltimetype& t, const icaltimezone* zone) {
  if (t.is_date || zone == nullptr) return {DayOf(t.year, t.month, t.day), t.is_date ? 0 : t.hour * 60 + t.minute};
  // The day may change with the zone: 18:00 in New York in winter is midnight of the next day in
  // Berlin, so the day number comes from the converted fields.
  const std::time_t at = icaltime_as_timet_with_zone(t, zone);
  std::tm local{};
  localtime_r(&at, &local);
  return {DayOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), local.tm_hour * 60 + local.tm_min};
}

std::string RidOf(const icaltimetype& t, const icaltimezone* zone) {
  char text[64];
  if (t.is_date) {
    std::snprintf(text, sizeof text, "%04d%02d%02d", t.year, t.month, t.day);
  } else if (zone == nullptr) {
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
  } else {
    // In UTC, one moment gets one key whichever zone it is written in: 18:00 on 15 January 2026 in
    // New York gives "20260115T230000Z". The Z keeps it apart from a floating time.
    const std::time_t at = icaltime_as_timet_with_zone(t, zone);
    std::tm utc{};
    gmtime_r(&at, &utc);
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  }
  return text;
}

Zones::~Zones() {
  for (auto& [id, zone] : own_) icaltimezone_free(zone, 1);
}

void Zones::Add(const std::string& text) {
  icalcomponent* c = icalparser_parse_string(text.c_str());
  if (c == nullptr) return;
  icalproperty* p = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
  const char* id = p ? icalproperty_get_tzid(p) : nullptr;
  // The first definition of a TZID stays; a repeated or nameless one is freed here, as no zone has
  // taken it over.
  if (id == nullptr || own_.count(id) != 0) {
    icalcomponent_free(c);
    return;
  }
  const std::string tzid = id;
  icaltimezone* zone = icaltimezone_new();
  // The zone takes the component and frees it with itself.
  if (icaltimezone_set_component(zone, c)) {
    own_[tzid] = zone;
  } else {
    icaltimezone_free(zone, 1);
    // A component the zone did not accept still belongs to this method.
    icalcomponent_free(c);
  }
}

const icaltimezone* Zones::Find(const std::string& tzid) {
  auto it = own_.find(tzid);
  if (it != own_.end()) return it->second;
  auto known = system_.find(tzid);
  if (known != system_.end()) return known->second;
  // A nullptr is stored as well, so an unknown name goes through the whole search only once.
  return system_[tzid] = SystemZone(tzid);
}

namespace {

// The Olson name of a Windows zone name, "" for a name that is none.
std::string OlsonOfWindowsZone(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString id;
  icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(name), nullptr, id, status);
  std::string olson;
  // A name ICU does not know is no error but leaves `id` empty, so both cases return "".
  if (U_SUCCESS(status)) id.toUTF8String(olson);
  return olson;
}

}  // namespace

const icaltimezone* SystemZone(const std::string& tzid) {
  if (tzid.empty()) return nullptr;
  if (const icaltimezone* z = icaltimezone_get_builtin_timezone(tzid.c_str())) return z;
  if (const icaltimezone* z = icaltimezone_get_builtin_timezone_from_tzid(tzid.c_str())) return z;
  // The longest part after a "/" that is a zone's name: an Olson name may
  // have slashes of its own ("America/Argentina/Cordoba").
  for (std::size_t slash = tzid.find('/'); slash != std::string::npos; slash = tzid.find('/', slash + 1)) {
    // "/mozilla.org/20070129_1/America/New_York" is tried without its first slash, then from
    // "20070129_1", then as "America/New_York", which is found.
    if (const icaltimezone* z = icaltimezone_get_builtin_timezone(tzid.c_str() + slash + 1)) return z;
  }
  const std::string olson = OlsonOfWindowsZone(tzid);
  return olson.empty() ? nullptr : icaltimezone_get_builtin_timezone(olson.c_str());
}

}  // namespace pelm::exchange
