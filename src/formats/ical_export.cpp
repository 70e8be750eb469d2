#include "formats/ical_export.h"

#include <libical/ical.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include "formats/comment_sources.h"
#include "formats/content_lines.h"
#include "formats/ical_times.h"
#include "formats/originals.h"
#include "formats/uid_map.h"
#include "formats/vcard.h"
#include "model/dates.h"
#include "model/field_text.h"
#include "model/text.h"
#include "store/schema.h"

namespace pelm::exchange {
namespace {

using store::AppointmentRecord;
using store::KeptEntryRecord;

constexpr const char* kMidnightNote = "Begins at midnight (12:00 A.M.)";
constexpr const char* kLocationItem = "Location: ";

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

icaltimetype DateOf(DaySerial d) {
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

// --- The local zone -------------------------------------------------------------

// The zone that pelm's local times are in, for the records made in pelm:
// its Olson name from TZ, else from /etc/localtime (or /etc/timezone), and
// libical's built-in zone of that name; none (times written floating) when
// no name can be found or libical does not know it.
struct LocalZone {
  std::string name;
  icaltimezone* zone = nullptr;
  std::string vtimezone;  // its VTIMEZONE (PresentRules), TZID the Olson name
};

std::string OlsonName(std::string name) {
  if (!name.empty() && name[0] == ':') name.erase(0, 1);
  const std::size_t at = name.find("zoneinfo/");
  if (at != std::string::npos) name.erase(0, at + 9);
  return name;
}

// The day of the month of the `position`th (from the end when negative)
// `weekday` (1 Sunday ... 7 Saturday) of a month of 1970.
int NthWeekday(int month, int weekday, int position) {
  const int days = DayOf(month == 12 ? 1971 : 1970, month == 12 ? 1 : month + 1, 1) - DayOf(1970, month, 1);
  std::vector<int> found;
  for (int d = 1; d <= days; ++d) {
    // 1 January 1970 was a Thursday (weekday 5).
    const int w = (DayOf(1970, month, d) - DayOf(1970, 1, 1) + 4) % 7 + 1;
    if (w == weekday) found.push_back(d);
  }
  if (found.empty()) return 1;
  if (position < 0) return found[std::max<std::size_t>(0, found.size() - static_cast<std::size_t>(-position))];
  return found[std::min<std::size_t>(found.size() - 1, static_cast<std::size_t>(std::max(1, position) - 1))];
}

std::string Offset(int seconds) {
  char text[16];
  const int a = std::abs(seconds);
  std::snprintf(text, sizeof text, "%c%02d%02d", seconds < 0 ? '-' : '+', a / 3600, a % 3600 / 60);
  return text;
}

// The VTIMEZONE of a built-in zone as its rules stand now: a STANDARD and a
// DAYLIGHT part, each a yearly rule from 1970 on without end (or one part
// without a rule for a zone without daylight-saving time), which every
// reader takes. (libical's own, with a part for every change of the rules
// since they began, ends its rules with UNTIL, which python3-icalendar and
// so khal cannot read.) A time long past, before the present rules, is read
// with them.
std::string PresentRules(icaltimezone* zone, const std::string& name) {
  icalcomponent* vtz = icalcomponent_new_clone(icaltimezone_get_component(zone));
  if (vtz == nullptr) return "";
  icaltimezone_truncate_vtimezone(vtz, icaltime_current_time_with_zone(icaltimezone_get_utc_timezone()),
                                  icaltime_null_time(), 0);
  std::string parts, last;
  for (icalcomponent* c = icalcomponent_get_first_component(vtz, ICAL_ANY_COMPONENT); c != nullptr;
       c = icalcomponent_get_next_component(vtz, ICAL_ANY_COMPONENT)) {
    const icalcomponent_kind kind = icalcomponent_isa(c);
    if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT) continue;
    const char* label = kind == ICAL_XSTANDARD_COMPONENT ? "STANDARD" : "DAYLIGHT";
    icalproperty* from = icalcomponent_get_first_property(c, ICAL_TZOFFSETFROM_PROPERTY);
    icalproperty* to = icalcomponent_get_first_property(c, ICAL_TZOFFSETTO_PROPERTY);
    icalproperty* start = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    icalproperty* zone_name = icalcomponent_get_first_property(c, ICAL_TZNAME_PROPERTY);
    if (from == nullptr || to == nullptr || start == nullptr) continue;
    const icaltimetype at = icalproperty_get_dtstart(start);
    std::string body = "TZOFFSETFROM:" + Offset(icalproperty_get_tzoffsetfrom(from)) + "\r\nTZOFFSETTO:" +
                       Offset(icalproperty_get_tzoffsetto(to)) + "\r\n";
    if (zone_name != nullptr) body += std::string("TZNAME:") + icalproperty_get_tzname(zone_name) + "\r\n";
    icalproperty* rule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
    const icalrecurrencetype r = rule != nullptr ? icalproperty_get_rrule(rule) : icalrecurrencetype{};
    char time[16];
    std::snprintf(time, sizeof time, "T%02d%02d%02d", at.hour, at.minute, at.second);
    if (rule != nullptr && icaltime_is_null_time(r.until) && r.count == 0 && r.freq == ICAL_YEARLY_RECURRENCE &&
        r.by_month[0] != ICAL_RECURRENCE_ARRAY_MAX && r.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX) {
      const int month = r.by_month[0];
      const int day = NthWeekday(month, static_cast<int>(icalrecurrencetype_day_day_of_week(r.by_day[0])),
                                 icalrecurrencetype_day_position(r.by_day[0]));
      char date[16];
      std::snprintf(date, sizeof date, "1970%02d%02d", month, day);
      char* rrule = icalrecurrencetype_as_string_r(const_cast<icalrecurrencetype*>(&r));
      parts += std::string("BEGIN:") + label + "\r\nDTSTART:" + date + time + "\r\nRRULE:" + rrule + "\r\n" + body +
               "END:" + label + "\r\n";
      std::free(rrule);
    } else {
      last = std::string("BEGIN:") + label + "\r\nDTSTART:19700101" + time + "\r\n" + body + "END:" + label + "\r\n";
    }
  }
  icalcomponent_free(vtz);
  if (parts.empty()) parts = last;
  if (parts.empty()) return "";
  return "BEGIN:VTIMEZONE\r\nTZID:" + name + "\r\n" + parts + "END:VTIMEZONE\r\n";
}

LocalZone FindLocalZone() {
  LocalZone z;
  if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
    z.name = OlsonName(tz);
  } else {
    char link[PATH_MAX];
    const ssize_t n = ::readlink("/etc/localtime", link, sizeof link - 1);
    if (n > 0) {
      z.name = OlsonName(std::string(link, static_cast<std::size_t>(n)));
    } else {
      std::ifstream file("/etc/timezone");
      std::getline(file, z.name);
      z.name = RTrim(LTrim(z.name));
    }
  }
  if (z.name.empty() || z.name.find("..") != std::string::npos) return LocalZone{};
  z.zone = icaltimezone_get_builtin_timezone(z.name.c_str());
  if (z.zone == nullptr || z.zone == icaltimezone_get_utc_timezone()) return LocalZone{};
  z.vtimezone = PresentRules(z.zone, z.name);
  if (z.vtimezone.empty()) return LocalZone{};
  return z;
}

// --- Times written back -----------------------------------------------------------

// The moment of a local time (day number, minute of the day).
std::time_t MomentOf(Wall wall) {
  const auto civil = CivilOf(wall.day);
  std::tm local{};
  local.tm_year = static_cast<int>(civil.year()) - 1900;
  local.tm_mon = static_cast<int>(static_cast<unsigned>(civil.month())) - 1;
  local.tm_mday = static_cast<int>(static_cast<unsigned>(civil.day()));
  local.tm_hour = wall.minute / 60;
  local.tm_min = wall.minute % 60;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

std::string TimeText(const icaltimetype& t, bool utc) {
  char text[32];
  if (t.is_date) {
    std::snprintf(text, sizeof text, "%04d%02d%02d", t.year, t.month, t.day);
  } else {
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d%s", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, utc ? "Z" : "");
  }
  return text;
}

// How a date-time property is written: a date, a time in UTC, a time of a
// zone (its TZID), or a floating time.
struct Form {
  bool date = false;
  bool utc = false;
  std::string tzid;
  const icaltimezone* zone = nullptr;
};

Form FormOf(const ContentLine& l, Zones& zones) {
  Form f;
  const std::string value = RTrim(LTrim(l.value));
  const std::optional<std::string> type = l.Param("VALUE");
  f.date = (type && Upper(*type) == "DATE") || value.size() == 8;
  f.utc = !value.empty() && (value.back() == 'Z' || value.back() == 'z');
  if (const std::optional<std::string> tzid = l.Param("TZID"); tzid && !f.date && !f.utc) {
    f.tzid = *tzid;
    f.zone = zones.Find(*tzid);
  }
  return f;
}

// The moment a property's value names (a date at its local midnight).
std::time_t MomentOfLine(const ContentLine& l, Zones& zones) {
  const Form f = FormOf(l, zones);
  icaltimetype t = icaltime_from_string(RTrim(LTrim(l.value)).c_str());
  if (icaltime_is_null_time(t)) return 0;
  if (f.utc) return icaltime_as_timet_with_zone(t, icaltimezone_get_utc_timezone());
  if (f.zone != nullptr && !t.is_date) return icaltime_as_timet_with_zone(t, f.zone);
  return MomentOf(Wall{DayOf(t.year, t.month, t.day), t.is_date ? 0 : t.hour * 60 + t.minute});
}

// Writes the moment `at` (a date when `date`) into the line in its own
// form; a date-time written into a date property becomes a time of the
// local zone (floating without one).
void SetMoment(ContentLine& l, std::time_t at, bool date, Zones& zones, const LocalZone& local) {
  Form f = FormOf(l, zones);
  std::tm wall{};
  localtime_r(&at, &wall);
  icaltimetype t = icaltime_null_time();
  if (date) {
    t = icaltime_null_date();
    t.year = wall.tm_year + 1900;
    t.month = wall.tm_mon + 1;
    t.day = wall.tm_mday;
    t.is_date = 1;
    l.DropParam("TZID");
    l.SetParam("VALUE", "DATE");
    l.SetValue(TimeText(t, false));
    return;
  }
  if (f.date) {
    l.DropParam("VALUE");
    f = Form{};
    if (local.zone != nullptr) {
      f.tzid = local.name;
      f.zone = local.zone;
      l.SetParam("TZID", local.name);
    }
  }
  if (f.utc) {
    t = icaltime_from_timet_with_zone(at, 0, icaltimezone_get_utc_timezone());
  } else if (f.zone != nullptr) {
    t = icaltime_from_timet_with_zone(at, 0, const_cast<icaltimezone*>(f.zone));
  } else {
    t.year = wall.tm_year + 1900;
    t.month = wall.tm_mon + 1;
    t.day = wall.tm_mday;
    t.hour = wall.tm_hour;
    t.minute = wall.tm_min;
    t.second = wall.tm_sec;
  }
  t.is_date = 0;
  l.SetValue(TimeText(t, f.utc));
}

// --- A kept component with pelm's changes put in ---------------------------------

// What an edit needs beside the component.
struct EditContext {
  Zones& zones;
  const LocalZone& local;
  std::string stamp;  // the export's moment, "yyyymmddThhmmssZ"
};

std::string TextValue(std::string_view utf8) { return Escape(utf8, true); }

// The comment lines of an entry that came from the text (T) or from items
// (I); an empty line counts with the text.
std::vector<std::string> CommentsOf(const AppointmentRecord& r, const std::string& sources, bool items) {
  return LinesFrom({&r.COMMENT1, &r.COMMENT2}, sources, items);
}

class Block {
 public:
  explicit Block(std::vector<ContentLine> lines) : lines_(std::move(lines)) {}
  std::vector<ContentLine>& lines() { return lines_; }
  Span Whole() const { return Span{0, lines_.size() - 1}; }

  ContentLine* Find(std::string_view name) {
    const std::optional<std::size_t> at = FindProperty(lines_, Whole(), name);
    return at ? &lines_[*at] : nullptr;
  }
  // Sets the value of the first property `name`, or adds it.
  ContentLine& Set(std::string_view name, std::string value) {
    if (ContentLine* l = Find(name)) {
      l->SetValue(std::move(value));
      return *l;
    }
    return Add(NewLine(std::string(name), "", std::move(value)));
  }
  // A property goes after the component's own, before the components in
  // it (its VALARMs), as RFC 5545 orders them.
  ContentLine& Add(ContentLine line) {
    std::size_t at = lines_.size() - 1;
    const std::vector<Span> inner = InnerSpans(lines_, Whole());
    if (!inner.empty()) at = inner.front().begin;
    lines_.insert(lines_.begin() + static_cast<long>(at), std::move(line));
    return lines_[at];
  }
  // A line of a component added at the end.
  void Append(ContentLine line) { lines_.insert(lines_.end() - 1, std::move(line)); }
  void Drop(std::string_view name) {
    for (std::size_t at : Reversed(FindProperties(lines_, Whole(), name))) lines_.erase(lines_.begin() + at);
  }
  void DropSpan(Span s) {
    lines_.erase(lines_.begin() + static_cast<long>(s.begin), lines_.begin() + static_cast<long>(s.end) + 1);
  }
  std::string Name() const { return Upper(RTrim(LTrim(lines_.front().value))); }

 private:
  static std::vector<std::size_t> Reversed(std::vector<std::size_t> v) { return {v.rbegin(), v.rend()}; }
  std::vector<ContentLine> lines_;
};

// The lead days an alarm gives an occurrence starting at `start` (as the
// import reckons them); -1 for an alarm at a set time.
long long AlarmDays(Block& b, Span alarm, int start_minute) {
  const std::optional<std::size_t> at = FindProperty(b.lines(), alarm, "TRIGGER");
  if (!at) return -1;
  const ContentLine& l = b.lines()[*at];
  const icaldurationtype d = icaldurationtype_from_string(RTrim(LTrim(l.value)).c_str());
  if (icaldurationtype_is_bad_duration(d)) return -1;
  const long long minute = start_minute + FloorDiv(icaldurationtype_as_int(d), 60);
  return -FloorDiv(minute, kMinutesPerDay);
}

void EditComments(Block& b, const AppointmentRecord& now, const AppointmentRecord& was, const std::string& sources) {
  const std::string text_now = JoinedText(CommentsOf(now, sources, false));
  std::string description = JoinedText(CommentsOf(was, sources, false)) == text_now ? "" : text_now;
  bool description_changed = !description.empty() || text_now != JoinedText(CommentsOf(was, sources, false));
  const std::vector<std::string> items_now = ItemsOf(CommentsOf(now, sources, true));
  const std::vector<std::string> items_was = ItemsOf(CommentsOf(was, sources, true));
  if (items_now != items_was) {
    std::optional<std::string> location;
    std::vector<std::string> more;
    for (const std::string& item : items_now) {
      if (item.rfind(kLocationItem, 0) == 0) {
        location = item.substr(std::string(kLocationItem).size());
      } else if (item != kMidnightNote && std::find(items_was.begin(), items_was.end(), item) == items_was.end()) {
        more.push_back(item);
      }
    }
    if (location) {
      b.Set("LOCATION", TextValue(*location));
    } else if (std::any_of(items_was.begin(), items_was.end(),
                           [](const std::string& i) { return i.rfind(kLocationItem, 0) == 0; })) {
      b.Drop("LOCATION");
    }
    if (!more.empty()) {
      // What was typed among the items goes to the description.
      description = text_now;
      for (const std::string& m : more) description += (description.empty() ? "" : "\n") + m;
      description_changed = true;
    }
  }
  if (!description_changed) return;
  if (description.empty()) {
    b.Drop("DESCRIPTION");
  } else {
    b.Set("DESCRIPTION", TextValue(description));
  }
}

// The start and the end (DTEND or DURATION) of an event, or the DUE of a
// to-do, moved to the record's day and time.
void EditTimes(Block& b, const AppointmentRecord& now, const AppointmentRecord& was, const EditContext& x,
               bool keep_year) {
  const bool todo = b.Name() == "VTODO";
  const bool moved = !SameWhen(now, was) && (now.DATE != was.DATE || now.TIME != was.TIME);
  const bool longer = now.DURATION != was.DURATION;
  if (!moved && !longer) return;
  ContentLine* start = b.Find(todo ? "DUE" : "DTSTART");
  if (start == nullptr) return;
  const std::time_t old_start = MomentOfLine(*start, x.zones);
  const bool was_date = FormOf(*start, x.zones).date;
  const bool timed = now.TIME != 0 && !todo;
  std::time_t new_start = old_start;
  if (moved) {
    DaySerial day = now.DATE;
    if (keep_year) {
      // A permanent entry made from a yearly rule keeps the year its rule
      // began in (a birthday its year of birth).
      const FormattedDate f = FormatDate(now.DATE);
      const icaltimetype first = icaltime_from_string(RTrim(LTrim(start->value)).c_str());
      day = DayOf(first.year, f.month, f.day);
    }
    new_start = MomentOf(Wall{day, timed ? MinutesOf(now.TIME) : 0});
    // A to-do keeps a time its DUE had.
    const bool date = todo ? was_date : !timed;
    if (todo && !was_date) new_start += old_start - MomentOf(Wall{was.DATE, 0});
    SetMoment(*start, new_start, date, x.zones, x.local);
  }
  if (todo) return;
  const int minutes = MinutesOf(now.DURATION);
  if (ContentLine* end = b.Find("DTEND")) {
    const std::time_t old_length = MomentOfLine(*end, x.zones) - old_start;
    std::time_t length = old_length;
    if (timed && (longer || was_date)) length = static_cast<std::time_t>(minutes) * 60;
    if (!timed && !was_date) length = 86400;
    SetMoment(*end, new_start + length, !timed, x.zones, x.local);
  } else if (ContentLine* duration = b.Find("DURATION")) {
    if (longer) duration->SetValue(icaldurationtype_as_ical_string(icaldurationtype_from_int(minutes * 60)));
  } else if (longer && minutes > 0 && timed) {
    b.Add(NewLine("DURATION", "", icaldurationtype_as_ical_string(icaldurationtype_from_int(minutes * 60))));
  }
}

// The alarm that gave the lead days goes, and one of the new lead comes.
void EditLead(Block& b, const AppointmentRecord& now, const AppointmentRecord& was) {
  const long long lead_now = static_cast<long long>(now.DATE) - now.LEAD;
  const long long lead_was = static_cast<long long>(was.DATE) - was.LEAD;
  if (lead_now == lead_was) return;
  const bool todo = b.Name() == "VTODO";
  const int start_minute = todo ? 0 : std::max(0, MinutesOf(was.TIME));
  if (lead_was > 0) {
    std::vector<Span> alarms = InnerSpans(b.lines(), b.Whole());
    for (auto it = alarms.rbegin(); it != alarms.rend(); ++it) {
      if (b.lines()[it->begin].Begins("VALARM") && AlarmDays(b, *it, start_minute) == lead_was) b.DropSpan(*it);
    }
  }
  if (lead_now <= 0) return;
  const std::string summary = ExportText(now.EVENT);
  b.Append(NewLine("BEGIN", "", "VALARM"));
  b.Append(NewLine("ACTION", "", "DISPLAY"));
  b.Append(NewLine("DESCRIPTION", "", TextValue(summary)));
  b.Append(NewLine("TRIGGER", todo ? ";RELATED=END" : "", "-P" + std::to_string(lead_now) + "D"));
  b.Append(NewLine("END", "", "VALARM"));
}

void EditKind(Block& b, const AppointmentRecord& now, const AppointmentRecord& was) {
  if (now.MERIDIAN == was.MERIDIAN) return;
  const char kind = now.MERIDIAN[0], before = was.MERIDIAN[0];
  if (kind == 'T' || kind == 'D') {
    b.Set("X-PELM-KIND", std::string(1, kind));
  } else {
    b.Drop("X-PELM-KIND");
  }
  if (kind == 'P' && b.Find("RRULE") == nullptr) b.Add(NewLine("RRULE", "", "FREQ=YEARLY"));
  if (before == 'P' && kind != 'P') b.Drop("RRULE");
}

// SEQUENCE one up, LAST-MODIFIED and DTSTAMP the export's moment.
void Bump(Block& b, const EditContext& x) {
  const ContentLine* seq = b.Find("SEQUENCE");
  const long long sequence = seq != nullptr ? LeadingValue(seq->value) : 0;
  b.Set("SEQUENCE", std::to_string(sequence + 1));
  b.Set("LAST-MODIFIED", x.stamp);
  b.Set("DTSTAMP", x.stamp);
}

// The component in `b` with the fields of `now` that differ from `was`
// put into their properties.
void Edit(Block& b, const AppointmentRecord& now, const AppointmentRecord& was, const std::string& sources,
          const EditContext& x) {
  const bool plain_yearly = was.MERIDIAN == "P";
  if (now.EVENT != was.EVENT) {
    ContentLine& summary = b.Set("SUMMARY", TextValue(ExportText(now.EVENT)));
    summary.DropParam("LANGUAGE");
  }
  if (now.COMMENT1 != was.COMMENT1 || now.COMMENT2 != was.COMMENT2) EditComments(b, now, was, sources);
  EditTimes(b, now, was, x, plain_yearly);
  EditLead(b, now, was);
  EditKind(b, now, was);
  Bump(b, x);
}

std::vector<ContentLine> Copy(const std::vector<ContentLine>& lines, Span s) {
  return {lines.begin() + static_cast<long>(s.begin), lines.begin() + static_cast<long>(s.end) + 1};
}

// --- Records made in pelm ------------------------------------------------------------

// One record as its component; nullptr for a record that cannot be one.
icalcomponent* ComponentOf(const AppointmentRecord& r, const std::string& uid, const icaltimetype& stamp,
                           const LocalZone& local) {
  if (r.DATE < kFirstDay || r.DATE > kLastDay) return nullptr;
  const int time = r.TIME == 0 ? 0 : MinutesOf(r.TIME);
  if (time < 0 || time >= 24 * 60) return nullptr;
  const char kind = r.MERIDIAN.empty() ? ' ' : r.MERIDIAN[0];
  const bool todo = kind == 'A';

  icalcomponent* c = icalcomponent_new(todo ? ICAL_VTODO_COMPONENT : ICAL_VEVENT_COMPONENT);
  icalcomponent_add_property(c, icalproperty_new_uid(uid.c_str()));
  icalcomponent_add_property(c, icalproperty_new_dtstamp(stamp));
  icaltimetype day = DateOf(r.DATE);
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
    icalproperty* dtstart = icalproperty_new_dtstart(start);
    // A time of day is the local zone's, named where it is known.
    if (r.TIME != 0 && local.zone != nullptr) {
      icalproperty_add_parameter(dtstart, icalparameter_new_tzid(local.name.c_str()));
    }
    icalcomponent_add_property(c, dtstart);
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

bool Writable(const AppointmentRecord& r) {
  if (r.DATE < kFirstDay || r.DATE > kLastDay) return false;
  const int time = r.TIME == 0 ? 0 : MinutesOf(r.TIME);
  return time >= 0 && time < 24 * 60;
}

// --- The walk --------------------------------------------------------------------------

constexpr const char* kCalendarBegins = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//PELM//PELM 1.5//EN\r\nCALSCALE:GREGORIAN\r\n";
constexpr const char* kCalendarEnds = "END:VCALENDAR\r\n";

class CalendarWriter {
 public:
  CalendarWriter(engine::Isam& isam, const platform::Clock& clock, std::ostream& out)
      : isam_(isam), out_(out), stamp_(Stamp(clock)), originals_(isam, Book::kCalendar),
        x_{zones_, local_, TimeText(stamp_, true)} {}

  ExportCounts Write() {
    out_ << kCalendarBegins;
    if (isam_.IsOpen(store::kTimeChannel)) {
      WriteZones();
      const KeptJoins kept(isam_, Book::kCalendar);
      const auto entry = [&](const engine::Walked& walked, ExportUids& uids) {
        const std::int32_t original = kept.Original(walked);
        if (original == 0) {
          Current(walked);
          Made(uids.For(walked.Id()));
          return;
        }
        if (!done_.empty() && done_.count(original) != 0) return;
        // An entry as it was imported goes out as its component, told by
        // comparing the texts as the file holds them.
        if (!kept.Occurrence(walked) && kept.Unchanged(walked)) {
          out_ << kept.Text(walked);
          ++counts_.written;
          return;
        }
        EntryOriginals::Row row;
        Current(walked);
        if (originals_.KeptFor(walked.Id(), row)) {
          Kept(row.kept, [&] { return uids.For(walked.Id()); });
        } else {
          Made(uids.For(walked.Id()));
        }
      };
      ForEachExported(isam_, store::kCalendarFile, store::kTimeChannel, store::kTimeUidChannel, "CalDate",
                      kept.joins(), kept.fields(), entry);
    }
    out_ << kCalendarEnds;
    return counts_;
  }

  // --- One item at a time (CalendarItemWriter) ---

  // The kept time zones and the local zone, before the first item.
  void LoadZones() {
    ForEachKeptZone([&](const store::ExchangeOriginalRecord& o) { zone_texts_.emplace(RTrim(o.UID), o.TEXT); });
    local_ = FindLocalZone();
    if (local_.zone != nullptr) zone_texts_.emplace(local_.name, local_.vtimezone);
  }

  // The components the export writes for the kept component `original`.
  void Item(engine::RecordId original) {
    done_.clear();
    if (!originals_.Read(original, original_)) return;
    const std::vector<EntryOriginals::Row> rows = originals_.KeptOf(original);
    for (const EntryOriginals::Row& row : rows) {
      if (!IsBlank(row.kept.RID)) {
        // A series goes out whole, with what became of each occurrence.
        Series(original);
        return;
      }
    }
    for (const EntryOriginals::Row& row : rows) {
      if (!IsBlank(row.kept.MARK)) continue;
      isam_.MoveToRecord(store::kTimeChannel, row.kept.RECORD);
      if (isam_.AtEnd(store::kTimeChannel)) continue;
      store::Retrieve(isam_, store::kTimeChannel, now_);
      Kept(row.kept, [] { return std::string(); });
      return;
    }
  }

  // The component of the record `id` made in pelm, under `uid`.
  void MadeItem(engine::RecordId id, const std::string& uid) {
    isam_.MoveToRecord(store::kTimeChannel, id);
    if (isam_.AtEnd(store::kTimeChannel)) return;
    store::Retrieve(isam_, store::kTimeChannel, now_);
    Made(uid);
  }

  // A calendar of `components` with the time zones they name before them.
  std::string File(const std::string& components) const {
    std::string out = kCalendarBegins;
    std::set<std::string> named;
    for (const ContentLine& l : ReadContentLines(components)) {
      if (const std::optional<std::string> tzid = l.Param("TZID")) named.insert(*tzid);
    }
    for (const std::string& tzid : named) {
      if (auto text = zone_texts_.find(tzid); text != zone_texts_.end()) out += text->second;
    }
    return out + components + kCalendarEnds;
  }

 private:
  // Each time zone kept from the files imported, known to the zones from
  // then on and handed to `take`.
  void ForEachKeptZone(const std::function<void(const store::ExchangeOriginalRecord&)>& take) {
    if (!originals_.open()) return;
    const int channel = store::kTimeOriginalChannel;
    store::ExchangeOriginalRecord o;
    for (isam_.SeekEqual(channel, {std::string("Z")}); !isam_.AtEnd(channel); isam_.MoveNext(channel)) {
      store::Retrieve(isam_, channel, o);
      if (o.KIND != "Z") break;
      zones_.Add(o.TEXT);
      take(o);
    }
  }

  // The time zones kept from the files imported, and the local zone,
  // before the components that name them.
  void WriteZones() {
    std::set<std::string> written;
    ForEachKeptZone([&](const store::ExchangeOriginalRecord& o) {
      out_ << o.TEXT;
      written.insert(RTrim(o.UID));
    });
    local_ = FindLocalZone();
    isam_.MoveFirst(store::kTimeChannel);
    if (local_.zone != nullptr && !isam_.AtEnd(store::kTimeChannel) && written.count(local_.name) == 0) {
      out_ << local_.vtimezone;
    }
  }

  // The record the walk is on, into now_.
  void Current(const engine::Walked& walked) {
    walked.Retrieve(fields_);
    store::MoveFromRecord(fields_, now_);
  }

  void Made(const std::string& uid) {
    icalcomponent* c = ComponentOf(now_, uid, stamp_, local_);
    if (c == nullptr) {
      ++counts_.passed_over;
      return;
    }
    char* text = icalcomponent_as_ical_string_r(c);
    out_ << text;
    std::free(text);
    icalcomponent_free(c);
    ++counts_.written;
  }

  // A record made from a kept component: the component as it was, with
  // pelm's changes put in; a repeating event (and the occurrences it
  // changes) once, at its first record.
  // `uid` gives the record's UID where the component cannot be read.
  void Kept(const KeptEntryRecord& k, const std::function<std::string()>& uid) {
    if (done_.count(k.ORIGINAL) != 0) return;
    if (!originals_.Read(k.ORIGINAL, original_)) {
      Made(uid());
      return;
    }
    if (!IsBlank(k.RID)) {
      done_.insert(k.ORIGINAL);
      Series(k.ORIGINAL);
      return;
    }
    ++counts_.written;
    if (!EntryChanged(now_, k.entry)) {
      out_ << original_.TEXT;
      return;
    }
    if (now_.MERIDIAN != k.entry.MERIDIAN && (now_.MERIDIAN == "A" || k.entry.MERIDIAN == "A")) {
      // An event made a to-do or a to-do an event: written anew under its UID.
      --counts_.written;
      Made(UidOf(original_.TEXT));
      return;
    }
    std::vector<ContentLine> lines = ReadContentLines(original_.TEXT);
    const std::vector<Span> spans = OuterSpans(lines);
    if (spans.empty() || !Writable(now_)) {
      out_ << original_.TEXT;
      return;
    }
    Block b(Copy(lines, spans.front()));
    Edit(b, now_, k.entry, k.LINES, x_);
    out_ << WriteContentLines(b.lines());
    return;
  }

  static std::string UidOf(const std::string& text) {
    for (const ContentLine& l : ReadContentLines(text)) {
      if (l.name == "UID") return RTrim(LTrim(l.value));
    }
    return "";
  }

  // The occurrence a RECURRENCE-ID line names, as the kept rows name it.
  std::string RidOfLine(const ContentLine& l) {
    const Form f = FormOf(l, zones_);
    icaltimetype t = icaltime_from_string(RTrim(LTrim(l.value)).c_str());
    if (f.date) t.is_date = 1;
    return RidOf(t, f.utc ? icaltimezone_get_utc_timezone() : f.zone);
  }

  // A repeating event with the occurrences pelm changed as overrides and
  // those deleted in pelm as EXDATEs.
  void Series(engine::RecordId original_id) {
    std::vector<ContentLine> lines = ReadContentLines(original_.TEXT);
    const std::vector<Span> spans = OuterSpans(lines);
    std::optional<Block> master;
    std::map<std::string, Block> overrides;
    std::vector<std::string> order;
    for (const Span& s : spans) {
      const std::optional<std::size_t> rid = FindProperty(lines, s, "RECURRENCE-ID");
      if (!rid) {
        if (!master) master.emplace(Copy(lines, s));
        continue;
      }
      const std::string key = RidOfLine(lines[*rid]);
      order.push_back(key);
      overrides.emplace(key, Block(Copy(lines, s)));
    }
    bool master_changed = false;
    std::set<std::string> edited;
    AppointmentRecord now;
    for (const EntryOriginals::Row& row : originals_.KeptOf(original_id)) {
      const KeptEntryRecord& k = row.kept;
      const std::string rid = RTrim(k.RID);
      if (k.MARK == "D") {
        // Deleted in pelm: an EXDATE in the event, and its override gone.
        if (!master) continue;
        overrides.erase(rid);
        master_changed = AddExdate(*master, rid) || master_changed;
        continue;
      }
      if (!IsBlank(k.MARK)) continue;
      isam_.MoveToRecord(store::kTimeChannel, k.RECORD);
      if (isam_.AtEnd(store::kTimeChannel)) continue;
      ++counts_.written;
      store::Retrieve(isam_, store::kTimeChannel, now);
      if (!EntryChanged(now, k.entry) || !Writable(now)) continue;
      auto found = overrides.find(rid);
      if (found == overrides.end()) {
        if (!master) continue;
        found = overrides.emplace(rid, Occurrence(*master, rid)).first;
        order.push_back(rid);
      }
      Edit(found->second, now, k.entry, k.LINES, x_);
      edited.insert(rid);
    }
    if (master_changed) Bump(*master, x_);
    if (master) out_ << WriteContentLines(master->lines());
    for (const std::string& rid : order) {
      auto it = overrides.find(rid);
      if (it != overrides.end()) out_ << WriteContentLines(it->second.lines());
    }
  }

  // The moment an occurrence names (its RID), written in the form of
  // `like` (DTSTART of the event).
  ContentLine AtRid(const ContentLine& like, const std::string& rid, const std::string& name) {
    ContentLine l = like;
    l.name = name;
    l.changed = true;
    if (rid.size() == 8) {
      l.DropParam("TZID");
      l.SetParam("VALUE", "DATE");
      l.SetValue(rid);
      return l;
    }
    const Form f = FormOf(like, zones_);
    if (rid.back() != 'Z' || f.utc || f.zone == nullptr) {
      l.SetValue(rid);
      return l;
    }
    const icaltimetype utc = icaltime_from_string(rid.c_str());
    const std::time_t at = icaltime_as_timet_with_zone(utc, icaltimezone_get_utc_timezone());
    l.SetValue(TimeText(icaltime_from_timet_with_zone(at, 0, const_cast<icaltimezone*>(f.zone)), false));
    return l;
  }

  // False when the event names the occurrence among its EXDATEs already
  // (the sync writes them into the kept component).
  bool AddExdate(Block& master, const std::string& rid) {
    const ContentLine* start = master.Find("DTSTART");
    if (start == nullptr) return false;
    for (std::size_t at : FindProperties(master.lines(), master.Whole(), "EXDATE")) {
      const ContentLine& l = master.lines()[at];
      for (const std::string& value : SplitValue(l.value, ',')) {
        ContentLine one = l;
        one.value = value;
        if (RidOfLine(one) == rid) return false;
      }
    }
    master.Add(AtRid(*start, rid, "EXDATE"));
    return true;
  }

  // An occurrence of `master` as its own component: the event without its
  // rule, at the occurrence, with the event's length.
  Block Occurrence(Block& master, const std::string& rid) {
    Block o(master.lines());
    for (const char* rule : {"RRULE", "RDATE", "EXDATE", "EXRULE"}) o.Drop(rule);
    ContentLine* start = o.Find("DTSTART");
    if (start == nullptr) return o;
    const std::time_t old_start = MomentOfLine(*start, zones_);
    ContentLine at = AtRid(*start, rid, "DTSTART");
    const std::time_t new_start = MomentOfLine(at, zones_);
    if (ContentLine* end = o.Find("DTEND")) {
      const std::time_t length = MomentOfLine(*end, zones_) - old_start;
      SetMoment(*end, new_start + length, FormOf(*end, zones_).date, zones_, local_);
    }
    *start = at;
    ContentLine rid_line = AtRid(*start, rid, "RECURRENCE-ID");
    o.Add(rid_line);
    return o;
  }

  engine::Isam& isam_;
  std::ostream& out_;
  icaltimetype stamp_;
  EntryOriginals originals_;
  Zones zones_;
  LocalZone local_;
  EditContext x_;
  ExportCounts counts_;
  AppointmentRecord now_;
  engine::Record fields_;  // the record as the walk read it
  store::ExchangeOriginalRecord original_;
  std::unordered_set<std::int32_t> done_;  // the kept components written
  std::map<std::string, std::string> zone_texts_;  // for items: the VTIMEZONE of each TZID
};

}  // namespace

ExportCounts WriteCalendar(engine::Isam& isam, const platform::Clock& clock, std::ostream& out) {
  icalerror_set_errors_are_fatal(0);
  CalendarWriter writer(isam, clock, out);
  return writer.Write();
}

struct CalendarItemWriter::Impl {
  Impl(engine::Isam& isam, const platform::Clock& clock) : writer(isam, clock, text) {}
  std::ostringstream text;
  CalendarWriter writer;
  std::string Taken() {
    std::string out = std::move(text).str();
    text.str("");
    return out;
  }
};

CalendarItemWriter::CalendarItemWriter(engine::Isam& isam, const platform::Clock& clock)
    : impl_(std::make_unique<Impl>(isam, clock)) {
  icalerror_set_errors_are_fatal(0);
  impl_->writer.LoadZones();
}

CalendarItemWriter::~CalendarItemWriter() = default;

std::string CalendarItemWriter::Kept(engine::RecordId original) {
  impl_->writer.Item(original);
  return impl_->Taken();
}

std::string CalendarItemWriter::Made(engine::RecordId record, const std::string& uid) {
  impl_->writer.MadeItem(record, uid);
  return impl_->Taken();
}

std::string CalendarItemWriter::File(const std::string& components) const { return impl_->writer.File(components); }

}  // namespace pelm::exchange
