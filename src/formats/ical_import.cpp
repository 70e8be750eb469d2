// The import of iCalendar files: two passes over the file, the first for
// its structure, its time zones and the changed occurrences of repeating
// events, the second for the entries.
#include "formats/ical_import.h"

#include <libical/ical.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "formats/ical_reader.h"
#include "formats/ical_times.h"
#include "formats/uid_map.h"
#include "model/dates.h"
#include "model/entry_rules.h"
#include "model/field_text.h"
#include "model/text.h"
#include "store/schema.h"

namespace pelm::exchange {
namespace {

using store::AppointmentRecord;

constexpr int kMaxEntriesPerEvent = 5000;
constexpr long kMaxRuleSteps = 1000000;
constexpr int kLastMinute = kMinutesPerDay - 1;  // 11:59 P.M.
constexpr int kLongestMinutes = 12 * 60 + 59;    // the longest duration the form takes
constexpr const char* kMidnightNote = "Begins at midnight (12:00 A.M.)";

// The reasons an import gives.
const std::string kPresent = "already present";
const std::string kCancelled = "cancelled";
const std::string kCompleted = "completed to-do";
const std::string kNoOccurrence = "no occurrence from a year before today to two years after";
const std::string kOutOfRange = "date outside 1980-2100";
const std::string kNoStart = "no start date";
const std::string kUnreadable = "could not be read";

using Component = std::unique_ptr<icalcomponent, decltype(&icalcomponent_free)>;

Component Parse(const std::string& text) {
  return Component(icalparser_parse_string(text.c_str()), icalcomponent_free);
}

// What the import of one component found, besides its entries.
struct Draft {
  std::string uid;
  std::string identity;  // the UID, or for a component without one its own texts (IdentityOf)
  std::vector<std::string> cuts;  // each reason once, in the order met
  void Cut(const std::string& reason) {
    if (std::find(cuts.begin(), cuts.end(), reason) == cuts.end()) cuts.push_back(reason);
  }
};

struct Occurrence {
  icaltimetype start;
  const icaltimezone* zone;
  std::string rid;
  Wall wall;  // the start in local time
};

struct Entry {
  AppointmentRecord record;
  std::string rid;
};

std::string Text(const char* s) { return s ? s : ""; }

std::string XValue(icalcomponent* c, const char* name) {
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
    const char* x = icalproperty_get_x_name(p);
    if (x != nullptr && Upper(x) == name) return Upper(RTrim(LTrim(Text(icalproperty_get_x(p)))));
  }
  return "";
}

// What tells a component without a UID from every other, for the
// duplicate check: its own properties as the file writes them (its
// alarms, and the stamps a program renews at each export - DTSTAMP,
// LAST-MODIFIED, CREATED, SEQUENCE - aside), so that two events whose
// titles become the same Latin letters, or the same fields, stay two. It
// holds control characters: the UID table keeps it as a hash (uid_map.h),
// which no export gives out.
std::string IdentityOf(icalcomponent* c) {
  std::string identity;
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
    const icalproperty_kind kind = icalproperty_isa(p);
    if (kind == ICAL_DTSTAMP_PROPERTY || kind == ICAL_LASTMODIFIED_PROPERTY || kind == ICAL_CREATED_PROPERTY ||
        kind == ICAL_SEQUENCE_PROPERTY) {
      continue;
    }
    identity += '\x1F' + Text(icalproperty_as_ical_string(p));
  }
  return identity;
}

// A plain yearly rule: every year on the day of DTSTART, for ever.
bool IsPlainYearly(const icalrecurrencetype& r) {
  if (r.freq != ICAL_YEARLY_RECURRENCE || r.interval != 1 || r.count != 0 || !icaltime_is_null_time(r.until) ||
      r.rscale != nullptr) {
    return false;
  }
  for (const short* by : {r.by_second, r.by_minute, r.by_hour, r.by_day, r.by_month_day, r.by_year_day,
                          r.by_week_no, r.by_month, r.by_set_pos}) {
    if (by[0] != ICAL_RECURRENCE_ARRAY_MAX) return false;
  }
  return true;
}

class CalendarImporter {
 public:
  CalendarImporter(engine::Isam& isam, const platform::Clock& clock, ImportReport& report)
      : isam_(isam), report_(report) {
    const platform::DateTime now = clock.Now();
    today_ = DayOf(now.year, now.month, now.day);
    // 29 February has no day a year before or two years after: the 28th.
    const int day = now.month == 2 && now.day == 29 ? 28 : now.day;
    window_first_ = DayOf(now.year - 1, now.month, day);
    window_last_ = DayOf(now.year + 2, now.month, day);
  }

  // Before the second pass, the first that touches the database.
  void Begin() {
    uids_.emplace(isam_, store::kCalendarFile, store::kTimeUidChannel, store::kTimeChannel);
    isam_.SetIndex(store::kTimeChannel, "CalDate");
  }

  // The first pass: time zones, repeating events and their changed
  // occurrences.
  void Scan(const CalendarComponent& c) {
    if (c.name == "VTIMEZONE") zones_.Add(c.text);
    if (c.name != "VEVENT" || c.uid.empty()) return;
    if (c.has_rid) {
      overrides_[c.uid].push_back(c);
    } else if (c.repeats) {
      repeating_.insert(c.uid);
    }
  }

  // The second pass: the entries of one component.
  void Take(const CalendarComponent& c) {
    if (c.name == "VTIMEZONE") return;
    if (c.name == "VEVENT") {
      // A changed occurrence goes in with its repeating event.
      if (c.has_rid && repeating_.count(c.uid) != 0) return;
      if (c.has_rid) {
        const std::string rid = ChangedRid(c);
        Event(c, &rid);
        return;
      }
      Event(c, nullptr);
      // Then the occurrences it changes, each on its own, whatever became
      // of the event itself.
      auto changes = overrides_.find(c.uid);
      if (!c.repeats || changes == overrides_.end()) return;
      for (const CalendarComponent& o : changes->second) {
        const std::string rid = ChangedRid(o);
        Event(o, &rid, true);
      }
    } else if (c.name == "VTODO") {
      ToDo(c);
    } else if (c.name == "VJOURNAL") {
      report_.Refused(c.line, "journal entry", "a journal entry has no place in the calendar");
    } else if (c.name == "VFREEBUSY") {
      report_.Refused(c.line, "free/busy time", "free/busy time has no place in the calendar");
    } else {
      report_.Refused(c.line, c.name, "a " + c.name + " has no place in the calendar");
    }
  }

 private:
  // The zone of a date-time property: UTC for a time written with "Z",
  // the zone its TZID names, none (floating) otherwise. A TZID that names
  // no known zone leaves the time floating and is counted.
  const icaltimezone* ZoneOf(icalproperty* p, const icaltimetype& t, Draft& d) {
    if (t.is_date) return nullptr;
    if (icaltime_is_utc(t)) return icaltimezone_get_utc_timezone();
    icalparameter* tzid = p ? icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER) : nullptr;
    if (tzid == nullptr || icalparameter_get_tzid(tzid) == nullptr) return nullptr;
    const icaltimezone* zone = zones_.Find(icalparameter_get_tzid(tzid));
    if (zone == nullptr) d.Cut("unknown time zone: times taken as written");
    return zone;
  }

  // The length of an event in seconds: DTEND - DTSTART, or DURATION; a
  // day for a date without either.
  long long Length(icalcomponent* c, const icaltimetype& start, const icaltimezone* zone, Draft& d) {
    if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) {
      const icaltimetype end = icalproperty_get_dtend(p);
      if (icaltime_is_null_time(end)) return start.is_date ? 86400 : 0;
      if (start.is_date || end.is_date) {
        return (DayOf(end.year, end.month, end.day) - DayOf(start.year, start.month, start.day)) * 86400LL;
      }
      const icaltimezone* end_zone = ZoneOf(p, end, d);
      if (zone != nullptr && end_zone != nullptr) {
        return static_cast<long long>(icaltime_as_timet_with_zone(end, end_zone)) -
               icaltime_as_timet_with_zone(start, zone);
      }
      auto seconds = [](const icaltimetype& t) {
        return DayOf(t.year, t.month, t.day) * 86400LL + t.hour * 3600 + t.minute * 60 + t.second;
      };
      return seconds(end) - seconds(start);
    }
    if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
      return icaldurationtype_as_int(icalproperty_get_duration(p));
    }
    return start.is_date ? 86400 : 0;
  }

  // The most days before `day` on which one of the component's alarms
  // goes off (0 without one); an alarm is set from `start` or `end`.
  long long LeadDays(icalcomponent* c, int day, Wall start, Wall end, Draft& d) {
    long long lead = 0;
    for (icalcomponent* a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
      icalproperty* p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
      if (p == nullptr) continue;
      const icaltriggertype trigger = icalproperty_get_trigger(p);
      long long at;
      if (!icaltime_is_null_time(trigger.time)) {
        at = Localize(trigger.time, ZoneOf(p, trigger.time, d)).Minutes();
      } else {
        icalparameter* related = icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER);
        const bool from_end = related != nullptr && icalparameter_get_related(related) == ICAL_RELATED_END;
        at = (from_end ? end : start).Minutes() + FloorDiv(icaldurationtype_as_int(trigger.duration), 60);
      }
      lead = std::max(lead, day - FloorDiv(at, kMinutesPerDay));
    }
    return lead;
  }

  // SUMMARY, DESCRIPTION and LOCATION into the event and comment fields.
  void FillTexts(AppointmentRecord& r, icalcomponent* c, bool midnight, Draft& d) {
    std::string title = OneLine(Text(icalcomponent_get_summary(c)));
    if (IsBlank(title)) {
      title = "(no title)";
      d.Cut("no title: \"(no title)\" given");
    }
    bool cut = false, replaced = false;
    r.EVENT = FieldText(title, 50, &cut, &replaced);
    if (cut) d.Cut("event text cut to 50 characters");
    CommentLines comments(2, 50);
    comments.SetText(Text(icalcomponent_get_description(c)));
    const std::string location = OneLine(Text(icalcomponent_get_location(c)));
    if (!IsBlank(location)) comments.AddItem("Location: " + location);
    if (midnight) comments.AddItem(kMidnightNote);
    cut = false;
    const std::vector<std::string> lines = comments.Lines(true, &cut, &replaced);
    r.COMMENT1 = lines[0];
    r.COMMENT2 = lines[1];
    if (cut) d.Cut("comments cut to two lines of 50 characters");
    if (replaced) d.Cut("characters code page 437 lacks given in Latin letters");
  }

  // DATE, TIME and DURATION of an occurrence from `start` (local time)
  // lasting `seconds`; true when the start was moved off midnight.
  bool SetTimes(AppointmentRecord& r, Wall start, bool all_day, long long seconds, Draft& d) {
    r.DATE = start.day;
    if (all_day) {
      if (seconds > 86400) d.Cut("multi-day event kept on its first day");
      return false;
    }
    int minute = start.minute;
    long long minutes = std::max(0LL, seconds / 60);
    bool midnight = false;
    if (minute == 0) {
      minute = 1;
      midnight = true;
      d.Cut("start at midnight given as 12:01 A.M.");
    }
    if (seconds >= 86400) d.Cut("multi-day event kept on its first day");
    if (minute + minutes > kLastMinute) {
      minutes = kLastMinute - minute;
      d.Cut("duration cut at midnight: ends at 11:59 P.M.");
    }
    if (minutes > kLongestMinutes) {
      minutes = kLongestMinutes;
      d.Cut("duration cut to 12 hours 59 minutes");
    }
    r.TIME = (minute / 60) * 3600 + minute % 60;
    r.DURATION = static_cast<std::int32_t>((minutes / 60) * 3600 + minutes % 60);
    return midnight;
  }

  void SetLead(AppointmentRecord& r, long long lead, Draft& d) {
    if (lead > kMaxLeadDays) {
      lead = kMaxLeadDays;
      d.Cut("lead cut to 365 days");
    }
    // The calendar begins on 1 January 1980: no lead begins before it. (An
    // entry dated before that day is refused on its own.)
    if (r.DATE >= kFirstDay && !IsValidLead(r.DATE, lead)) {
      lead = r.DATE - kFirstDay;
      d.Cut("lead cut to begin on 1 January 1980");
    }
    r.LEAD = static_cast<std::int32_t>(r.DATE - lead);
  }

  Entry EventEntry(icalcomponent* c, const Occurrence& o, long long seconds, char kind, Draft& d) {
    Entry e;
    e.rid = o.rid;
    AppointmentRecord& r = e.record;
    r.MERIDIAN = std::string(1, kind);
    const bool midnight = SetTimes(r, o.wall, o.start.is_date, seconds, d);
    FillTexts(r, c, midnight, d);
    SetLead(r, LeadDays(c, o.wall.day, o.wall, Wall::At(o.wall.Minutes() + FloorDiv(seconds, 60)), d), d);
    return e;
  }

  // An entry equal in every field is stored already (for components
  // without a UID) unless an import keeps its identity: it was typed, or
  // imported by an earlier version, which kept none for components
  // without a UID.
  bool StoredEqual(const AppointmentRecord& r) {
    isam_.SeekEqual(store::kTimeChannel, {r.DATE, r.TIME});
    for (; !isam_.AtEnd(store::kTimeChannel); isam_.MoveNext(store::kTimeChannel)) {
      AppointmentRecord s;
      store::Retrieve(isam_, store::kTimeChannel, s);
      if (s.DATE != r.DATE || s.TIME != r.TIME) return false;
      if (s.DURATION == r.DURATION && s.MERIDIAN == r.MERIDIAN && s.LEAD == r.LEAD &&
          s.PERMANENT == r.PERMANENT && s.EVENT == r.EVENT && s.COMMENT1 == r.COMMENT1 &&
          s.COMMENT2 == r.COMMENT2 && !uids_->Keeps(isam_.CurrentRecordId(store::kTimeChannel))) {
        return true;
      }
    }
    return false;
  }

  // Stores the entries that are not there yet and reports the component.
  void Store(int line, const std::string& what, Draft& d, const std::vector<Entry>& entries) {
    std::int64_t added = 0;
    for (const Entry& e : entries) {
      if (uids_->Present(d.identity, e.rid) || (d.uid.empty() && StoredEqual(e.record))) continue;
      store::Insert(isam_, store::kTimeChannel, e.record);
      uids_->Remember(d.identity, e.rid, isam_.CurrentRecordId(store::kTimeChannel));
      ++added;
    }
    if (added == 0) {
      report_.Skipped(line, what, kPresent);
    } else {
      report_.Taken(line, what, d.cuts, added);
    }
  }

  // The entries of occurrences, those outside 1980-2100 left out; false
  // (and the component refused) when none is left.
  bool InRange(std::vector<Entry>& entries, int line, const std::string& what) {
    std::erase_if(entries, [](const Entry& e) { return e.record.DATE < kFirstDay || e.record.DATE > kLastDay; });
    if (!entries.empty()) return true;
    report_.Refused(line, what, kOutOfRange);
    return false;
  }

  // The occurrence that starts the event.
  Occurrence First(const icaltimetype& start, const icaltimezone* zone) {
    return {start, zone, RidOf(start, zone), Localize(start, zone)};
  }

  // A time like `start` (its time of day, its kind) on the given day.
  static icaltimetype OnDay(icaltimetype start, int day_number) {
    const auto civil = CivilOf(day_number);
    start.year = static_cast<int>(civil.year());
    start.month = static_cast<int>(static_cast<unsigned>(civil.month()));
    start.day = static_cast<int>(static_cast<unsigned>(civil.day()));
    return start;
  }

  // The iterator over `rule` from `start`, moved on to `from_day` when the
  // rule allows it (a rule with COUNT must be counted from its start).
  static icalrecur_iterator* Iterator(const icalrecurrencetype& rule, const icaltimetype& start, int from_day) {
    icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
    if (it != nullptr && rule.count == 0 && DayOf(start.year, start.month, start.day) < from_day) {
      icalrecur_iterator_set_start(it, OnDay(start, from_day));
    }
    return it;
  }

  // The next occurrence of a plain yearly rule on or after today.
  std::vector<Occurrence> NextYearly(const icalrecurrencetype& rule, const icaltimetype& start,
                                     const icaltimezone* zone) {
    icalrecur_iterator* it = Iterator(rule, start, today_ - 2);
    std::vector<Occurrence> out;
    for (long step = 0; it != nullptr && step < kMaxRuleSteps; ++step) {
      const icaltimetype t = icalrecur_iterator_next(it);
      if (icaltime_is_null_time(t)) break;
      const Occurrence o = First(t, zone);
      if (o.wall.day >= today_) {
        out.push_back(o);
        break;
      }
    }
    if (it != nullptr) icalrecur_iterator_free(it);
    return out;
  }

  // The occurrences of a repeating event within the window: DTSTART, the
  // rule's and the RDATEs, less the EXDATEs and the occurrences in `changed`.
  std::vector<Occurrence> Spread(icalcomponent* c, const icaltimetype& start, const icaltimezone* zone,
                                 const std::set<std::string>& changed, Draft& d) {
    std::set<std::string> excluded = changed;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
      const icaltimetype t = icalproperty_get_exdate(p);
      excluded.insert(RidOf(t, ZoneOf(p, t, d)));
    }
    std::vector<Occurrence> out;
    std::set<std::string> seen;
    bool full = false;
    auto consider = [&](const icaltimetype& t, const icaltimezone* z) {
      const Occurrence o = First(t, z);
      if (o.wall.day < window_first_ || o.wall.day > window_last_) return;
      if (!seen.insert(o.rid).second || excluded.count(o.rid) != 0) return;
      if (out.size() >= kMaxEntriesPerEvent) {
        full = true;
        return;
      }
      out.push_back(o);
    };
    consider(start, zone);
    if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY)) {
      icalrecur_iterator* it = Iterator(icalproperty_get_rrule(p), start, window_first_ - 2);
      for (long step = 0; it != nullptr && step < kMaxRuleSteps && !full; ++step) {
        const icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t) || Localize(t, zone).day > window_last_) break;
        consider(t, zone);
      }
      if (it != nullptr) icalrecur_iterator_free(it);
    }
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
      const icaldatetimeperiodtype v = icalproperty_get_rdate(p);
      const icaltimetype t = icaltime_is_null_time(v.time) ? v.period.start : v.time;
      if (!icaltime_is_null_time(t)) consider(t, ZoneOf(p, t, d));
    }
    if (full) d.Cut("only the first 5000 occurrences kept");
    std::sort(out.begin(), out.end(), [](const Occurrence& a, const Occurrence& b) {
      return a.wall.Minutes() < b.wall.Minutes();
    });
    return out;
  }

  // A component parsed, with its name in the account and what the import
  // of it found so far.
  struct Opened {
    Component parsed{nullptr, icalcomponent_free};
    std::string what;
    Draft d;
  };

  // The component parsed as `kind`; false, and the component refused, when
  // libical cannot read it as one.
  bool Open(const CalendarComponent& c, icalcomponent_kind kind, const char* label, Opened& o) {
    o.parsed = Parse(c.text);
    icalcomponent* ic = o.parsed.get();
    if (ic == nullptr || icalcomponent_isa(ic) != kind) {
      report_.Refused(c.line, label, kUnreadable);
      return false;
    }
    o.what = Named(label, OneLine(Text(icalcomponent_get_summary(ic))));
    o.d.uid = RTrim(LTrim(Text(icalcomponent_get_uid(ic))));
    o.d.identity = o.d.uid.empty() ? IdentityOf(ic) : o.d.uid;
    if (icalcomponent_get_first_property(ic, ICAL_XLICERROR_PROPERTY)) {
      o.d.Cut("a line that could not be read was left out");
    }
    return true;
  }

  // An event, or a changed occurrence of a repeating one (`rid` its
  // occurrence, `in_window` whether it must lie in the window).
  void Event(const CalendarComponent& c, const std::string* rid, bool in_window = false) {
    Opened opened;
    if (!Open(c, ICAL_VEVENT_COMPONENT, "event", opened)) return;
    icalcomponent* ev = opened.parsed.get();
    const std::string& what = opened.what;
    Draft& d = opened.d;
    if (icalcomponent_get_status(ev) == ICAL_STATUS_CANCELLED) {
      report_.Skipped(c.line, what, kCancelled);
      return;
    }
    icalproperty* dtstart = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    const icaltimetype start = dtstart ? icalproperty_get_dtstart(dtstart) : icaltime_null_time();
    if (icaltime_is_null_time(start)) {
      report_.Refused(c.line, what, kNoStart);
      return;
    }
    const icaltimezone* zone = ZoneOf(dtstart, start, d);
    const long long seconds = Length(ev, start, zone, d);
    char kind = ' ';
    const std::string x_kind = XValue(ev, "X-PELM-KIND");
    if (x_kind == "T" || x_kind == "D") kind = x_kind[0];

    std::vector<Occurrence> occurrences;
    icalproperty* rrule = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY);
    const bool repeats = rrule != nullptr || icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY) != nullptr;
    if (rid != nullptr || !repeats) {
      // A single event is known by its UID alone, a changed occurrence by
      // the occurrence it changes.
      occurrences.push_back(First(start, zone));
      occurrences.back().rid = rid != nullptr ? *rid : "";
      if (in_window && (occurrences.back().wall.day < window_first_ || occurrences.back().wall.day > window_last_)) {
        report_.Skipped(c.line, what, kNoOccurrence);
        return;
      }
    } else {
      std::set<std::string> changed;
      if (auto found = overrides_.find(c.uid); found != overrides_.end()) {
        for (const CalendarComponent& o : found->second) changed.insert(ChangedRid(o));
      }
      const bool plain = rrule != nullptr && IsPlainYearly(icalproperty_get_rrule(rrule)) &&
                         icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY) == nullptr &&
                         icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY) == nullptr && changed.empty();
      if (plain) {
        occurrences = NextYearly(icalproperty_get_rrule(rrule), start, zone);
        for (Occurrence& o : occurrences) o.rid.clear();  // the entry moves on each year
        kind = 'P';
      } else {
        occurrences = Spread(ev, start, zone, changed, d);
      }
    }

    std::vector<Entry> entries;
    const std::int32_t date_duration = start.is_date ? DateDuration(ev) : 0;
    for (const Occurrence& o : occurrences) {
      entries.push_back(EventEntry(ev, o, seconds, kind, d));
      if (o.start.is_date) entries.back().record.DURATION = date_duration;
    }
    if (occurrences.empty()) {
      report_.Skipped(c.line, what, kNoOccurrence);
    } else if (InRange(entries, c.line, what)) {
      Store(c.line, what, d, entries);
    }
  }

  // The duration pelm's own export keeps for an entry without time
  // (X-PELM-DURATION), encoded; 0 without one.
  static std::int32_t DateDuration(icalcomponent* c) {
    const std::string text = XValue(c, "X-PELM-DURATION");
    if (text.empty()) return 0;
    const icaldurationtype d = icaldurationtype_from_string(text.c_str());
    if (icaldurationtype_is_bad_duration(d) || d.is_neg) return 0;
    const int minutes = icaldurationtype_as_int(d) / 60;
    if (minutes > kLongestMinutes) return 0;
    return (minutes / 60) * 3600 + minutes % 60;
  }

  // The occurrence a RECURRENCE-ID component changes.
  std::string ChangedRid(const CalendarComponent& c) {
    Component parsed = Parse(c.text);
    icalproperty* p = parsed ? icalcomponent_get_first_property(parsed.get(), ICAL_RECURRENCEID_PROPERTY) : nullptr;
    if (p == nullptr) return "";
    const icaltimetype t = icalproperty_get_recurrenceid(p);
    Draft ignored;
    return RidOf(t, ZoneOf(p, t, ignored));
  }

  void ToDo(const CalendarComponent& c) {
    Opened opened;
    if (!Open(c, ICAL_VTODO_COMPONENT, "to-do", opened)) return;
    icalcomponent* td = opened.parsed.get();
    const std::string& what = opened.what;
    Draft& d = opened.d;
    const icalproperty_status status = icalcomponent_get_status(td);
    icalproperty* percent = icalcomponent_get_first_property(td, ICAL_PERCENTCOMPLETE_PROPERTY);
    if (status == ICAL_STATUS_COMPLETED || icalcomponent_get_first_property(td, ICAL_COMPLETED_PROPERTY) ||
        (percent != nullptr && icalproperty_get_percentcomplete(percent) >= 100)) {
      report_.Skipped(c.line, what, kCompleted);
      return;
    }
    if (status == ICAL_STATUS_CANCELLED) {
      report_.Skipped(c.line, what, kCancelled);
      return;
    }
    if (icalcomponent_get_first_property(td, ICAL_RRULE_PROPERTY)) d.Cut("repeat rule of a to-do left out");

    Wall due{today_, 0};
    icalproperty* due_p = icalcomponent_get_first_property(td, ICAL_DUE_PROPERTY);
    const icaltimetype due_t = due_p ? icalproperty_get_due(due_p) : icaltime_null_time();
    if (!icaltime_is_null_time(due_t)) {
      due = Localize(due_t, ZoneOf(due_p, due_t, d));
      if (!due_t.is_date) d.Cut("time of the to-do left out");
    }
    Wall begins = due;
    if (icalproperty* p = icalcomponent_get_first_property(td, ICAL_DTSTART_PROPERTY)) {
      const icaltimetype t = icalproperty_get_dtstart(p);
      if (!icaltime_is_null_time(t)) begins = Localize(t, ZoneOf(p, t, d));
    }

    Entry e;
    AppointmentRecord& r = e.record;
    r.MERIDIAN = "A";
    r.DATE = due.day;
    FillTexts(r, td, false, d);
    SetLead(r, LeadDays(td, due.day, begins, due, d), d);
    std::vector<Entry> entries{e};
    if (InRange(entries, c.line, what)) Store(c.line, what, d, entries);
  }

  engine::Isam& isam_;
  ImportReport& report_;
  std::optional<UidMap> uids_;  // from the second pass on
  Zones zones_;
  std::set<std::string> repeating_;                                // UIDs of repeating events
  std::map<std::string, std::vector<CalendarComponent>> overrides_;  // their changed occurrences
  int today_ = 0, window_first_ = 0, window_last_ = 0;
};

}  // namespace

bool ImportCalendar(engine::Isam& isam, const platform::Clock& clock, const InputFile& file, ImportReport& report,
                    std::string& error, const DatabaseOpener& open) {
  icalerror_set_errors_are_fatal(0);
  bool sound = true;
  {
    CalendarImporter importer(isam, clock, report);
    CalendarComponent c;
    for (int pass = 1; pass <= 2 && sound; ++pass) {
      if (pass == 2) {
        if (open) open();
        importer.Begin();
      }
      std::unique_ptr<std::istream> in = file.Open();
      CalendarReader reader(*in);
      while (reader.Next(c)) {
        if (pass == 1) {
          importer.Scan(c);
        } else {
          importer.Take(c);
        }
      }
      // A fault met only in the second pass means the file changed
      // between the two; the caller stores nothing then either.
      error = reader.error();
      sound = error.empty();
    }
  }
  icaltimezone_free_builtin_timezones();
  return sound;
}

}  // namespace pelm::exchange
