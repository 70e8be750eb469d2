#include "formats/ical_export.h"

#include <libical/ical.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "formats/uid_map.h"
#include "model/dates.h"
#include "model/field_text.h"
#include "model/text.h"
#include "store/schema.h"

namespace pelm::exchange {
namespace {

using store::AppointmentRecord;

// The moment of the export in UTC, from the clock's local time.
icaltimetype Stamp(const platform::Clock& clock) {
  const platform::DateTime now = clock.Now();
  std::tm local{};
  local.tm_year = now.year - 1900;
  local.tm_mon = now.month - 1;
  local.tm_mday = now.day;
  local.tm_hour = now.hour;
  local.tm_min = now.minute;
  local.tm_sec = now.second;
  local.tm_isdst = -1;
  return icaltime_from_timet_with_zone(std::mktime(&local), 0, icaltimezone_get_utc_timezone());
}

// A value in the encoding hours * 3600 + minutes as minutes; -1 when it is
// not one (minutes above 59, or below 0).
int MinutesOf(std::int32_t value) {
  if (value < 0 || value % 3600 > 59) return -1;
  return (value / 3600) * 60 + value % 3600;
}

icaltimetype DayOf(DaySerial d) {
  const FormattedDate f = FormatDate(d);
  icaltimetype t = icaltime_null_date();
  t.year = f.year;
  t.month = f.month;
  t.day = f.day;
  t.hour = t.minute = t.second = 0;
  t.is_date = 1;
  return t;
}

void AddX(icalcomponent* c, const char* name, const std::string& value) {
  icalproperty* p = icalproperty_new_x(value.c_str());
  icalproperty_set_x_name(p, name);
  icalcomponent_add_property(c, p);
}

// The two comment lines as one text of lines; trailing empty lines left
// out.
std::string Description(const AppointmentRecord& r) {
  const std::string c1 = ExportText(r.COMMENT1), c2 = ExportText(r.COMMENT2);
  return c2.empty() ? c1 : c1 + "\n" + c2;
}

// One record as its component; nullptr for a record that cannot be one.
icalcomponent* ComponentOf(const AppointmentRecord& r, const std::string& uid, const icaltimetype& stamp) {
  if (r.DATE < kFirstDay || r.DATE > kLastDay) return nullptr;
  const int time = r.TIME == 0 ? 0 : MinutesOf(r.TIME);
  if (time < 0 || time >= 24 * 60) return nullptr;
  const char kind = r.MERIDIAN.empty() ? ' ' : r.MERIDIAN[0];
  const bool todo = kind == 'A';

  icalcomponent* c = icalcomponent_new(todo ? ICAL_VTODO_COMPONENT : ICAL_VEVENT_COMPONENT);
  icalcomponent_add_property(c, icalproperty_new_uid(uid.c_str()));
  icalcomponent_add_property(c, icalproperty_new_dtstamp(stamp));
  icaltimetype day = DayOf(r.DATE);
  if (todo) {
    icalcomponent_add_property(c, icalproperty_new_due(day));
  } else {
    icaltimetype start = day;
    const int duration = MinutesOf(r.DURATION);
    if (r.TIME != 0) {
      start.is_date = 0;
      start.hour = time / 60;
      start.minute = time % 60;
    }
    icalcomponent_add_property(c, icalproperty_new_dtstart(start));
    if (duration > 0) {
      const icaldurationtype length = icaldurationtype_from_int(duration * 60);
      if (r.TIME != 0) {
        icalcomponent_add_property(c, icalproperty_new_duration(length));
      } else {
        // A date has no duration of hours; pelm's own field keeps it.
        AddX(c, "X-PELM-DURATION", icaldurationtype_as_ical_string(length));
      }
    }
  }
  const std::string summary = ExportText(r.EVENT);
  icalcomponent_add_property(c, icalproperty_new_summary(summary.c_str()));
  const std::string description = Description(r);
  if (!description.empty()) icalcomponent_add_property(c, icalproperty_new_description(description.c_str()));
  if (kind == 'P') {
    icalrecurrencetype yearly;
    icalrecurrencetype_clear(&yearly);
    yearly.freq = ICAL_YEARLY_RECURRENCE;
    icalcomponent_add_property(c, icalproperty_new_rrule(yearly));
  }
  if (kind == 'T' || kind == 'D') AddX(c, "X-PELM-KIND", std::string(1, kind));

  const long long lead = static_cast<long long>(r.DATE) - r.LEAD;
  if (lead > 0) {
    icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icalcomponent_add_property(alarm, icalproperty_new_description(summary.c_str()));
    icaltriggertype trigger;
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_null_duration();
    trigger.duration.is_neg = 1;
    trigger.duration.days = static_cast<unsigned int>(lead);
    icalproperty* p = icalproperty_new_trigger(trigger);
    // A to-do has no DTSTART: its alarm is set from DUE.
    if (todo) icalproperty_add_parameter(p, icalparameter_new_related(ICAL_RELATED_END));
    icalcomponent_add_property(alarm, p);
    icalcomponent_add_component(c, alarm);
  }
  return c;
}

}  // namespace

ExportCounts WriteCalendar(engine::Isam& isam, const platform::Clock& clock, std::ostream& out) {
  icalerror_set_errors_are_fatal(0);
  ExportCounts counts;
  const icaltimetype stamp = Stamp(clock);
  out << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//PELM//PELM 1.5//EN\r\nCALSCALE:GREGORIAN\r\n";
  const auto entry = [&](const std::string& uid) {
    AppointmentRecord r;
    store::Retrieve(isam, store::kTimeChannel, r);
    icalcomponent* c = ComponentOf(r, uid, stamp);
    if (c == nullptr) {
      ++counts.passed_over;
      return;
    }
    char* text = icalcomponent_as_ical_string_r(c);
    out << text;
    std::free(text);
    icalcomponent_free(c);
    ++counts.written;
  };
  ForEachExported(isam, store::kCalendarFile, store::kTimeChannel, store::kTimeUidChannel, "CalDate", entry);
  out << "END:VCALENDAR\r\n";
  return counts;
}

}  // namespace pelm::exchange
