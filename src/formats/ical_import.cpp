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

#include "formats/content_lines.h"
#include "formats/ical_reader.h"
#include "formats/ical_times.h"
#include "formats/originals.h"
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
  std::string lines;  // where each comment line came from (CommentLines)
};

// What one component gave: its entries, and what did not fit.
struct Piece {
  int line = 0;
  std::string what;
  std::string identity;  // as Draft's
  std::vector<std::string> cuts;
  std::vector<Entry> entries;
};

// The TZIDs that the lines of a text name.
std::set<std::string> TzidsOf(const std::string& text) {
  std::set<std::string> found;
  for (const ContentLine& l : ReadContentLines(text)) {
    if (l.name == "TZID") found.insert(RTrim(LTrim(l.value)));
    if (const auto tzid = l.Param("TZID")) found.insert(*tzid);
  }
  return found;
}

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
      : isam_(isam), report_(report), originals_(isam, Book::kCalendar) {
    const platform::DateTime now = clock.Now();
    today_ = DayOf(now.year, now.month, now.day);
    // 29 February has no day a year before or two years after: the 28th.
    const int day = now.month == 2 && now.day == 29 ? 28 : now.day;
    window_first_ = DayOf(now.year - 1, now.month, day);
    window_last_ = DayOf(now.year + 2, now.month, day);
  }

  // Before the first pass over a file: its rules, and where to tell what
  // became of its components. What the import learnt of the file before
  // goes; the time zones stay, each file's own added again as it is read.
  void StartFile(const ImportRules& rules, std::vector<ImportedGroup>* groups) {
    rules_ = rules;
    groups_ = groups;
    seen_.clear();
    orphans_done_.clear();
    repeating_.clear();
    overrides_.clear();
  }

  // Before the second pass, the first that touches the database.
  void Begin() {
    if (!uids_) uids_.emplace(isam_, store::kCalendarFile, store::kTimeUidChannel, store::kTimeChannel);
    // Chosen once for a run of files: each step of the pass seeks anew.
    if (isam_.GetIndex(store::kTimeChannel) != "CalDate") isam_.SetIndex(store::kTimeChannel, "CalDate");
  }

  // The first pass: time zones, repeating events and their changed
  // occurrences.
  void Scan(const CalendarComponent& c) {
    if (c.name == "VTIMEZONE") {
      zones_.Add(c.text);
      for (const std::string& tzid : TzidsOf(c.text)) zone_texts_.emplace(tzid, c.text);
    }
    if (c.name != "VEVENT" || c.uid.empty()) return;
    if (c.has_rid) {
      overrides_[c.uid].push_back(c);
    } else if (c.repeats) {
      repeating_.insert(c.uid);
    }
  }

  // The second pass: the entries of one component.
  // The components of one UID - a repeating event and the occurrences it
  // changes, or changed occurrences without their event - are stored
  // together, as one kept component.
  void Take(const CalendarComponent& c) {
    if (c.name == "VTIMEZONE") return;
    unreadable_ = false;
    if (c.name == "VEVENT") {
      // A changed occurrence goes in with its repeating event.
      if (c.has_rid && repeating_.count(c.uid) != 0) return;
      std::vector<Piece> pieces;
      std::string text;
      if (c.has_rid) {
        // Changed occurrences without their event: all of them at the first.
        if (!orphans_done_.insert(c.uid).second) return;
        for (const CalendarComponent& o : overrides_[c.uid]) {
          const std::string rid = ChangedRid(o);
          Keep(Event(o, &rid), pieces);
          text += o.text;
        }
        StoreGroup(c.uid, text, pieces);
        return;
      }
      Keep(Event(c, nullptr), pieces);
      text = c.text;
      // Then the occurrences it changes, each on its own, whatever became
      // of the event itself.
      auto changes = overrides_.find(c.uid);
      if (c.repeats && changes != overrides_.end()) {
        for (const CalendarComponent& o : changes->second) {
          const std::string rid = ChangedRid(o);
          Keep(Event(o, &rid, true), pieces);
          text += o.text;
        }
      }
      StoreGroup(c.uid, text, pieces);
    } else if (c.name == "VTODO") {
      std::vector<Piece> pieces;
      Keep(ToDo(c), pieces);
      StoreGroup(c.uid, c.text, pieces);
    } else if (c.name == "VJOURNAL") {
      report_.Refused(c.line, "journal entry", "a journal entry has no place in the calendar");
    } else if (c.name == "VFREEBUSY") {
      report_.Refused(c.line, "free/busy time", "free/busy time has no place in the calendar");
    } else {
      report_.Refused(c.line, c.name, "a " + c.name + " has no place in the calendar");
    }
  }

  // After the second pass: the time zones that stored components name.
  void Finish() {
    if (!originals_.open()) return;
    for (const std::string& tzid : used_zones_) {
      auto text = zone_texts_.find(tzid);
      if (text == zone_texts_.end()) continue;
      const std::string key = UidMap::KeyOf(tzid);
      store::ExchangeOriginalRecord o;
      const engine::RecordId id = originals_.Find('Z', key, &o);
      if (id != 0 && o.TEXT == text->second) continue;
      o.UID = Pad(key, store::kUidWidth);
      o.KIND = "Z";
      o.TEXT = text->second;
      SetVersion(o, Version{0, "", TextDigest(text->second)});
      if (id == 0) {
        originals_.Add(o);
      } else {
        originals_.Replace(id, o);
      }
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
  void FillTexts(AppointmentRecord& r, icalcomponent* c, bool midnight, Draft& d, std::string* sources) {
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
    const std::vector<std::string> lines = comments.Lines(true, &cut, &replaced, sources);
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
    FillTexts(r, c, midnight, d, &e.lines);
    SetLead(r, LeadDays(c, o.wall.day, o.wall, Wall::At(o.wall.Minutes() + FloorDiv(seconds, 60)), d), d);
    return e;
  }

  // An entry equal in every field is stored already (for components
  // without a UID) unless an import keeps its identity: it was typed, or
  // imported by an earlier version, which kept none for components
  // without a UID.
  bool StoredEqual(const AppointmentRecord& r) { return EqualRecord(r) != 0; }
  // The record id of that entry; 0 for none.
  engine::RecordId EqualRecord(const AppointmentRecord& r) {
    isam_.SeekEqual(store::kTimeChannel, {r.DATE, r.TIME});
    for (; !isam_.AtEnd(store::kTimeChannel); isam_.MoveNext(store::kTimeChannel)) {
      AppointmentRecord s;
      store::Retrieve(isam_, store::kTimeChannel, s);
      if (s.DATE != r.DATE || s.TIME != r.TIME) return 0;
      const engine::RecordId id = isam_.CurrentRecordId(store::kTimeChannel);
      if (SameEntry(s, r) && !Imported(id)) return id;
    }
    return 0;
  }

  void Keep(std::optional<Piece> piece, std::vector<Piece>& pieces) {
    if (piece) pieces.push_back(std::move(*piece));
  }

  Piece Made(int line, const std::string& what, Draft& d, std::vector<Entry> entries) {
    return Piece{line, what, d.identity, d.cuts, std::move(entries)};
  }

  // Stores the entries of the components of one UID (or of one component
  // without a UID) and reports each component: new ones with their kept
  // component, a known one by the rules of formats/originals.h.
  void StoreGroup(const std::string& uid, const std::string& text, std::vector<Piece>& pieces) {
    if (pieces.empty()) {
      // Each was refused or skipped on its own.
      Tell(ImportedGroup::How::kNothing, uid, "event", 0);
      return;
    }
    const std::string key = UidMap::KeyOf(uid);
    const Version version = CalendarVersion(text);
    store::ExchangeOriginalRecord original;
    // A UID met twice in one file names two components that cannot both
    // be it: the second is taken as already present.
    const bool again = !key.empty() && !seen_.insert(key).second;
    engine::RecordId id = key.empty() || again ? 0 : originals_.Find('E', key, &original);
    // A component without a UID that an earlier import kept is known by
    // its text alone.
    if (key.empty() && rules_.pair) id = originals_.FindDigest('E', version.digest, &original);
    if (id != 0) {
      Update(id, original, uid, text, version, pieces);
    } else {
      StoreNew(uid, key, text, version, pieces);
    }
  }

  // A component the file holds no earlier version of: its entries that
  // are not there yet (an earlier version of pelm kept the UIDs alone), and
  // the component itself.
  void StoreNew(const std::string& uid, const std::string& key, const std::string& text, const Version& version,
                std::vector<Piece>& pieces) {
    std::vector<std::pair<engine::RecordId, const Entry*>> stored, paired;
    std::vector<std::int64_t> added(pieces.size(), 0);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const std::string& identity = uid.empty() ? pieces[i].identity : uid;
      for (const Entry& e : pieces[i].entries) {
        if (rules_.pair) {
          const engine::RecordId owner = uid.empty() ? EqualRecord(e.record) : uids_->Owner(identity, e.rid);
          AppointmentRecord now;
          if (owner > 0 && Live(owner, now)) {
            if (!Imported(owner)) paired.emplace_back(owner, &e);
            continue;
          }
          // A record that is gone holds nothing to pair with: the
          // component is stored anew.
        } else if (uids_->Present(identity, e.rid) || (uid.empty() && StoredEqual(e.record))) {
          continue;
        }
        stored.emplace_back(Insert(identity, e), &e);
        ++added[i];
      }
    }
    engine::RecordId id = 0;
    bool conflict = false;
    if ((!stored.empty() || !paired.empty()) && originals_.open()) {
      store::ExchangeOriginalRecord o;
      o.UID = Pad(key, store::kUidWidth);
      o.KIND = "E";
      o.TEXT = text;
      SetVersion(o, version);
      AppointmentRecord now;
      for (const auto& [record, e] : paired) conflict = conflict || (Live(record, now) && EntryChanged(now, e->record));
      // Paired with a record whose fields it does not give: the record
      // stays as it is and the component is kept beside it.
      if (conflict) o.THEIRS = text;
      id = originals_.Add(o);
      for (const auto& [record, e] : stored) originals_.AddKept(KeptOf(record, id, *e));
      for (const auto& [record, e] : paired) originals_.AddKept(KeptOf(record, id, *e));
      for (const std::string& tzid : TzidsOf(text)) used_zones_.insert(tzid);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (conflict && i == 0) {
        report_.Conflict(pieces[i].line, pieces[i].what);
      } else if (added[i] == 0) {
        report_.Skipped(pieces[i].line, pieces[i].what, kPresent);
      } else {
        report_.Taken(pieces[i].line, pieces[i].what, pieces[i].cuts, added[i]);
      }
    }
    using How = ImportedGroup::How;
    Tell(conflict ? How::kConflict : !stored.empty() ? How::kStored : How::kPresent, uid, pieces.front().what, id);
  }

  // Tells the caller what became of the components of one UID.
  void Tell(ImportedGroup::How how, const std::string& uid, const std::string& what, engine::RecordId original) {
    if (groups_ != nullptr) groups_->push_back(ImportedGroup{how, uid, what, original, unreadable_});
  }

  // A component kept from an earlier import: a newer version (or a
  // conflict still open) replaces, occurrence by occurrence, what pelm did
  // not change; what pelm changed stays, and where the file changed it too
  // the component is in conflict until one side is taken (Prefer). An
  // occurrence deleted in pelm comes back when the file changed it;
  // one removed by housekeeping stays removed. Occurrences that have
  // entered the spreading window since are added.
  void Update(engine::RecordId id, store::ExchangeOriginalRecord& original, const std::string& uid,
              const std::string& text, const Version& version, std::vector<Piece>& pieces) {
    const Version kept_version = KeptVersion(original);
    const bool newer = IsNewer(rules_.newer, version, kept_version, false);
    const bool pending = !original.THEIRS.empty();
    // Only the same version adds occurrences beside a newer one: an older
    // file must not bring back what a newer one took away.
    const bool same = version.digest == kept_version.digest;
    std::vector<EntryOriginals::Row> rows = originals_.KeptOf(id);
    std::vector<bool> matched(rows.size(), false);
    std::int64_t conflicts = 0;
    struct Counts {
      std::int64_t added = 0, updated = 0, back = 0, conflicts = 0;
    };
    std::vector<Counts> outcome(pieces.size());
    AppointmentRecord now;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      for (const Entry& e : pieces[i].entries) {
        auto row = std::find_if(rows.begin(), rows.end(), [&](const EntryOriginals::Row& r) {
          return RTrim(r.kept.RID) == e.rid;
        });
        if (row == rows.end()) {
          if (!newer && !same) continue;
          originals_.AddKept(KeptOf(Insert(uid, e), id, e));
          ++outcome[i].added;
          continue;
        }
        matched[static_cast<std::size_t>(row - rows.begin())] = true;
        store::KeptEntryRecord& k = row->kept;
        Sides sides;
        sides.mark = k.MARK[0];
        sides.live = IsBlank(k.MARK) && Live(k.RECORD, now);
        sides.changed = sides.live && EntryChanged(now, k.entry);
        sides.same_now = sides.live && SameEntry(now, e.record);
        // A file known to have changed brings back what was deleted in
        // pelm even where the fields it maps to are the kept ones.
        sides.same_kept = rules_.newer != Newer::kAlways && SameEntry(k.entry, e.record);
        switch (Decide(sides, newer, pending, rules_.prefer)) {
          case Outcome::kNone: continue;
          case Outcome::kConflict:
            ++outcome[i].conflicts;
            ++conflicts;
            continue;
          case Outcome::kBringBack:
            k.RECORD = static_cast<std::int32_t>(Insert(uid, e));
            k.MARK = " ";
            ++outcome[i].back;
            break;
          case Outcome::kTake:
            Rewrite(k.RECORD, e.record);
            ++outcome[i].updated;
            break;
          case Outcome::kKeep: ++outcome[i].updated; break;
        }
        Take(k, e);
        originals_.UpdateKept(row->row, k);
      }
    }
    // The occurrences of the window that a newer version no longer has
    // (an EXDATE added, an occurrence moved): gone from pelm too, unless
    // pelm changed them.
    std::int64_t removed = 0;
    for (std::size_t r = 0; r < rows.size() && newer; ++r) {
      store::KeptEntryRecord& k = rows[r].kept;
      if (matched[r] || IsBlank(k.RID) || !IsBlank(k.MARK)) continue;
      if (k.entry.DATE < window_first_ || k.entry.DATE > window_last_ || !Live(k.RECORD, now)) continue;
      if (EntryChanged(now, k.entry) && rules_.prefer != Prefer::kFile) {
        ++conflicts;
        if (!outcome.empty()) ++outcome.front().conflicts;
        continue;
      }
      isam_.MoveToRecord(store::kTimeChannel, k.RECORD);
      isam_.Delete(store::kTimeChannel);
      originals_.DeleteKept(rows[r].row);
      ++removed;
    }
    if (newer) {
      original.TEXT = text;
      SetVersion(original, version);
      for (const std::string& tzid : TzidsOf(text)) used_zones_.insert(tzid);
    }
    const std::string theirs = conflicts > 0 ? original.TEXT : std::string();
    if (newer || original.THEIRS != theirs) {
      original.THEIRS = theirs;
      originals_.Replace(id, original);
    }
    using How = ImportedGroup::How;
    How how = How::kPresent;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const Piece& p = pieces[i];
      const Counts& o = outcome[i];
      if (o.conflicts > 0) {
        report_.Conflict(p.line, p.what);
        how = How::kConflict;
      } else if (o.back > 0) {
        report_.Updated(p.line, p.what, "deleted in pelm, brought back by the newer version in the file", o.back);
        if (how != How::kConflict) how = How::kBroughtBack;
      } else if (o.updated > 0 || (i == 0 && removed > 0) || (newer && o.added > 0)) {
        report_.Updated(p.line, p.what, "", o.added);
        if (how == How::kPresent || how == How::kStored) how = How::kUpdated;
      } else if (o.added > 0) {
        report_.Taken(p.line, p.what, p.cuts, o.added);
        if (how == How::kPresent) how = How::kStored;
      } else {
        report_.Skipped(p.line, p.what, kPresent);
      }
    }
    if (conflicts > 0) how = How::kConflict;
    Tell(how, uid, pieces.front().what, id);
  }

  // Whether an import kept an identity for the record: a UID or its own
  // texts, and the component it came from. (A record made in pelm has a
  // UID of pelm's own, and no kept component.)
  bool Imported(engine::RecordId record) {
    EntryOriginals::Row row;
    return originals_.open() ? originals_.KeptFor(record, row) : uids_->Keeps(record);
  }

  // Stores an entry with its UID (when it has one); its record id.
  engine::RecordId Insert(const std::string& uid, const Entry& e) {
    store::Insert(isam_, store::kTimeChannel, e.record);
    const engine::RecordId record = isam_.CurrentRecordId(store::kTimeChannel);
    if (!uid.empty()) uids_->Remember(uid, e.rid, record);
    return record;
  }

  store::KeptEntryRecord KeptOf(engine::RecordId record, engine::RecordId original, const Entry& e) {
    store::KeptEntryRecord k;
    k.RECORD = static_cast<std::int32_t>(record);
    k.ORIGINAL = static_cast<std::int32_t>(original);
    k.RID = Pad(e.rid, store::kRidWidth);
    Take(k, e);
    return k;
  }

  static void Take(store::KeptEntryRecord& k, const Entry& e) {
    k.entry = e.record;
    k.LINES = Pad(e.lines, 3);
  }

  // The entry of record id `record` into `out`; false when it is gone.
  bool Live(engine::RecordId record, AppointmentRecord& out) {
    isam_.MoveToRecord(store::kTimeChannel, record);
    if (isam_.AtEnd(store::kTimeChannel)) return false;
    store::Retrieve(isam_, store::kTimeChannel, out);
    return true;
  }

  void Rewrite(engine::RecordId record, const AppointmentRecord& r) {
    isam_.MoveToRecord(store::kTimeChannel, record);
    if (!isam_.AtEnd(store::kTimeChannel)) store::Update(isam_, store::kTimeChannel, r);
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
      unreadable_ = true;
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
  std::optional<Piece> Event(const CalendarComponent& c, const std::string* rid, bool in_window = false) {
    Opened opened;
    if (!Open(c, ICAL_VEVENT_COMPONENT, "event", opened)) return std::nullopt;
    icalcomponent* ev = opened.parsed.get();
    const std::string& what = opened.what;
    Draft& d = opened.d;
    if (icalcomponent_get_status(ev) == ICAL_STATUS_CANCELLED) {
      report_.Skipped(c.line, what, kCancelled);
      return std::nullopt;
    }
    icalproperty* dtstart = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    const icaltimetype start = dtstart ? icalproperty_get_dtstart(dtstart) : icaltime_null_time();
    if (icaltime_is_null_time(start)) {
      report_.Refused(c.line, what, kNoStart);
      return std::nullopt;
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
        return std::nullopt;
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
      return std::nullopt;
    }
    if (!InRange(entries, c.line, what)) return std::nullopt;
    return Made(c.line, what, d, std::move(entries));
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

  std::optional<Piece> ToDo(const CalendarComponent& c) {
    Opened opened;
    if (!Open(c, ICAL_VTODO_COMPONENT, "to-do", opened)) return std::nullopt;
    icalcomponent* td = opened.parsed.get();
    const std::string& what = opened.what;
    Draft& d = opened.d;
    const icalproperty_status status = icalcomponent_get_status(td);
    icalproperty* percent = icalcomponent_get_first_property(td, ICAL_PERCENTCOMPLETE_PROPERTY);
    if (status == ICAL_STATUS_COMPLETED || icalcomponent_get_first_property(td, ICAL_COMPLETED_PROPERTY) ||
        (percent != nullptr && icalproperty_get_percentcomplete(percent) >= 100)) {
      report_.Skipped(c.line, what, kCompleted);
      return std::nullopt;
    }
    if (status == ICAL_STATUS_CANCELLED) {
      report_.Skipped(c.line, what, kCancelled);
      return std::nullopt;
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
    FillTexts(r, td, false, d, &e.lines);
    SetLead(r, LeadDays(td, due.day, begins, due, d), d);
    std::vector<Entry> entries{e};
    if (!InRange(entries, c.line, what)) return std::nullopt;
    return Made(c.line, what, d, std::move(entries));
  }

  engine::Isam& isam_;
  ImportReport& report_;
  ImportRules rules_;
  std::vector<ImportedGroup>* groups_ = nullptr;
  bool unreadable_ = false;     // a component of the group being taken could not be read
  std::optional<UidMap> uids_;  // from the second pass on
  EntryOriginals originals_;
  Zones zones_;
  std::map<std::string, std::string> zone_texts_;  // the file's VTIMEZONEs by TZID
  std::set<std::string> used_zones_;               // the TZIDs that stored components name
  std::set<std::string> seen_;                     // the UIDs met in the second pass
  std::set<std::string> orphans_done_;             // changed occurrences taken without their event
  std::set<std::string> repeating_;                                // UIDs of repeating events
  std::map<std::string, std::vector<CalendarComponent>> overrides_;  // their changed occurrences
  int today_ = 0, window_first_ = 0, window_last_ = 0;
};

}  // namespace

class CalendarImport::Importer : public CalendarImporter {
 public:
  using CalendarImporter::CalendarImporter;
};

CalendarImport::CalendarImport(engine::Isam& isam, const platform::Clock& clock, ImportReport& report)
    : importer_(std::make_unique<Importer>(isam, clock, report)) {}

CalendarImport::~CalendarImport() = default;

bool CalendarImport::Read(const InputFile& file, const ImportRules& rules, std::string& error,
                          std::vector<ImportedGroup>* groups, const DatabaseOpener& open) {
  icalerror_set_errors_are_fatal(0);
  importer_->StartFile(rules, groups);
  CalendarComponent c;
  for (int pass = 1; pass <= 2; ++pass) {
    if (pass == 2) {
      if (open) open();
      importer_->Begin();
    }
    std::unique_ptr<std::istream> in = file.Open();
    CalendarReader reader(*in);
    while (reader.Next(c)) {
      if (pass == 1) {
        importer_->Scan(c);
      } else {
        importer_->Take(c);
      }
    }
    // A fault met only in the second pass means the file changed
    // between the two; the caller stores nothing then either.
    error = reader.error();
    if (!error.empty()) return false;
  }
  return true;
}

void CalendarImport::Read(const std::vector<CalendarComponent>& components, const ImportRules& rules,
                          std::vector<ImportedGroup>* groups) {
  icalerror_set_errors_are_fatal(0);
  importer_->StartFile(rules, groups);
  for (const CalendarComponent& c : components) importer_->Scan(c);
  importer_->Begin();
  for (const CalendarComponent& c : components) importer_->Take(c);
}

void CalendarImport::Finish() { importer_->Finish(); }

void ReleaseTimeZones() { icaltimezone_free_builtin_timezones(); }

bool ImportCalendar(engine::Isam& isam, const platform::Clock& clock, const InputFile& file, ImportReport& report,
                    std::string& error, const DatabaseOpener& open, Prefer prefer) {
  bool sound;
  {
    CalendarImport import(isam, clock, report);
    sound = import.Read(file, ImportRules{prefer}, error, nullptr, open);
    if (sound) import.Finish();
  }
  ReleaseTimeZones();
  return sound;
}

}  // namespace pelm::exchange
