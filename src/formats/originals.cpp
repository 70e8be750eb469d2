// The kept components, their versions, and the changes made in pelm.
#include "formats/originals.h"

#include <cstdio>
#include <cstdlib>

#include "formats/content_lines.h"
#include "formats/uid_map.h"
#include "model/dates.h"
#include "model/text.h"
#include "store/schema.h"

namespace pelm::exchange {
namespace {

// A value above the 32-bit range is held at its top: 3000000000 becomes 2147483647.
std::int32_t SequenceOf(const std::string& value) {
  const long long v = LeadingValue(value);
  return static_cast<std::int32_t>(std::min<long long>(v, INT32_MAX));
}

// The highest SEQUENCE and the latest of `stamp` (LAST-MODIFIED or REV)
// over the outer components of the text.
Version VersionOf(std::string_view text, const char* stamp) {
  // The two maxima are taken independently, so they may come from different components: SEQUENCE 2
  // stamped 20260101 beside SEQUENCE 1 stamped 20260301 gives 2 and 20260301.
  Version v;
  const std::vector<ContentLine> lines = ReadContentLines(text);
  for (const Span& s : OuterSpans(lines)) {
    if (const auto seq = FindProperty(lines, s, "SEQUENCE")) {
      v.sequence = std::max(v.sequence, SequenceOf(lines[*seq].value));
    }
    if (const auto at = FindProperty(lines, s, stamp)) {
      const std::string compact = CompactStamp(lines[*at].value);
      // Compact stamps run from year down to second, so comparing them as text compares them in
      // time. An empty one is below every other.
      if (compact > v.modified) v.modified = compact;
    }
  }
  v.digest = TextDigest(text);
  return v;
}

// Whether `now` is `kept` moved on by whole years: the same day and month
// (29 February moved to 1 March, as the range deletion moves it), on a
// later day, with the lead moved as far.
bool MovedByYears(const store::AppointmentRecord& now, const store::AppointmentRecord& kept) {
  // The lead has to move by as many days as the date: an entry 365 days later needs a lead 365
  // days later too.
  if (now.DATE <= kept.DATE || now.DATE - kept.DATE != now.LEAD - kept.LEAD) return false;
  const FormattedDate a = FormatDate(now.DATE), b = FormatDate(kept.DATE);
  if (a.month == b.month && a.day == b.day) return true;
  // A kept 29 February may also have landed on 28 February, not only on 1 March.
  return b.month == 2 && b.day == 29 && ((a.month == 3 && a.day == 1) || (a.month == 2 && a.day == 28));
}

}  // namespace

std::string CompactStamp(std::string_view value) {
  std::string out;
  for (char c : RTrim(LTrim(value))) {
    if (c != '-' && c != ':') out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  }
  // Fractions of a second ("…T083000.123Z") carry no order worth keeping.
  const std::size_t dot = out.find('.');
  // "20260110T083000.123Z" has its dot at 15 and its next non-digit at 19, so 4 characters go and
  // the Z stays. When the digits run to the end, the search gives npos and erase stops at the end
  // of the string.
  if (dot != std::string::npos) out.erase(dot, out.find_first_not_of("0123456789", dot + 1) - dot);
  // Cut to the width of the stored field, so that a stamp read from a file still equals the same
  // stamp read back from the table.
  return out.substr(0, store::kModifiedWidth);
}

std::string TextDigest(std::string_view text) {
  std::string lines;
  for (const ContentLine& l : ReadContentLines(text)) {
    if (l.name == "DTSTAMP" || l.name == "REV" || l.name == "PRODID") continue;
    // The line break keeps neighbouring lines apart in the hash; without it "AB", "C" and "A",
    // "BC" would give one digest.
    lines += l.Text() + "\n";
  }
  return Hash128(lines);
}

Version CalendarVersion(std::string_view text) { return VersionOf(text, "LAST-MODIFIED"); }
Version CardVersion(std::string_view text) { return VersionOf(text, "REV"); }

// Goes from the strongest evidence to the weakest. For an event or to-do a different SEQUENCE
// settles it alone: 3 against a kept 2 is newer even with an earlier stamp. Cards skip that step.
bool IsNewer(const Version& file, const Version& kept, bool card) {
  if (!card && file.sequence != kept.sequence) return file.sequence > kept.sequence;
  if (!file.modified.empty() && !kept.modified.empty() && file.modified != kept.modified) {
    return file.modified > kept.modified;
  }
  // Equal stamps mean not newer, even where the texts differ. The digest below therefore decides
  // only when at least one side has no stamp.
  if (!file.modified.empty() && file.modified == kept.modified) return false;
  return file.digest != kept.digest;
}

bool IsNewer(Newer rule, const Version& file, const Version& kept, bool card) {
  switch (rule) {
    // Leaves the switch for the comparison by versions at the end; the other rules answer without
    // looking at SEQUENCE or stamps.
    case Newer::kByVersion: break;
    case Newer::kAlways: return true;
    case Newer::kIfDifferent: return file.digest != kept.digest;
    case Newer::kNever: return false;
  }
  return IsNewer(file, kept, card);
}

// The table keeps MODIFIED and DIGEST padded with blanks. They are trimmed here because IsNewer
// compares them with unpadded values from a file; SetVersion pads them again.
Version KeptVersion(const store::ExchangeOriginalRecord& o) {
  return Version{o.SEQUENCE, RTrim(o.MODIFIED), RTrim(o.DIGEST)};
}

void SetVersion(store::ExchangeOriginalRecord& o, const Version& v) {
  o.SEQUENCE = v.sequence;
  o.MODIFIED = Pad(v.modified, store::kModifiedWidth);
  o.DIGEST = Pad(v.digest, store::kDigestWidth);
}

bool SameEntry(const store::AppointmentRecord& a, const store::AppointmentRecord& b) {
  return store::ToRecord(a) == store::ToRecord(b);
}

bool SameCard(const store::NameRecord& a, const store::NameRecord& b) {
  return store::ToRecord(a) == store::ToRecord(b);
}

bool SameWhen(const store::AppointmentRecord& now, const store::AppointmentRecord& kept) {
  if (now.DATE == kept.DATE && now.TIME == kept.TIME && now.LEAD == kept.LEAD) return true;
  // The program's own moves leave MERIDIAN alone, so a different one rules them out.
  if (now.MERIDIAN != kept.MERIDIAN) return false;
  const char kind = now.MERIDIAN.empty() ? ' ' : now.MERIDIAN[0];
  // A to-do carried forward: on a later day, without time, announced from it.
  if (kind == 'A' && now.DATE > kept.DATE && now.TIME == 0 && now.LEAD == now.DATE) return true;
  return kind == 'P' && now.TIME == kept.TIME && MovedByYears(now, kept);
}

// Only the fields compared here count as the user's changes. Date, time and lead go through
// SameWhen, so that an entry carried forward or moved on by years can still be replaced by a newer
// version without a conflict.
bool EntryChanged(const store::AppointmentRecord& now, const store::AppointmentRecord& kept) {
  return now.MERIDIAN != kept.MERIDIAN || now.EVENT != kept.EVENT || now.COMMENT1 != kept.COMMENT1 ||
         now.COMMENT2 != kept.COMMENT2 || now.DURATION != kept.DURATION || !SameWhen(now, kept);
}

bool CardChanged(const store::NameRecord& now, const store::NameRecord& kept) { return !SameCard(now, kept); }

Outcome Decide(const Sides& s, bool newer, bool pending, Prefer prefer) {
  // A deleted record comes back only for a newer version that also maps to something other than
  // the kept copy; pending has no say here.
  if (s.mark == 'D') return newer && !s.same_kept ? Outcome::kBringBack : Outcome::kNone;
  if (s.mark != ' ' || !s.live || !(newer || pending)) return Outcome::kNone;
  // From here on either newer or pending holds, but pending alone does nothing to a record
  // unchanged in pelm.
  if (!s.changed) return newer && !s.same_kept ? Outcome::kTake : Outcome::kNone;
  // The user's record stays, and only the kept copy is brought up to the file's version, if it is
  // not there already. When both sides made the same change this avoids a conflict over nothing.
  if (s.same_now || prefer == Prefer::kPelm) return s.same_kept ? Outcome::kNone : Outcome::kKeep;
  return prefer == Prefer::kFile ? Outcome::kTake : Outcome::kConflict;
}

// --- Originals ---------------------------------------------------------------

template <class Kept>
engine::RecordId Originals<Kept>::Find(char kind, const std::string& uid, store::ExchangeOriginalRecord* out) {
  // The search needs the "Uid" index to be current, which is why FindDigest sets it back.
  if (!open() || uid.empty()) return 0;
  store::ExchangeOriginalRecord r;
  const std::string k(1, kind);
  for (isam_.SeekEqual(c_.originals, {k, uid}); !isam_.AtEnd(c_.originals); isam_.MoveNext(c_.originals)) {
    store::Retrieve(isam_, c_.originals, r);
    // UIDs that differ only in case are passed over one by one, so with "ABC-1" and "abc-1" both
    // kept, the exact one is found. The first row of another kind or UID ends the search.
    if (r.KIND != k || Upper(RTrim(r.UID)) != Upper(uid)) return 0;
    if (RTrim(r.UID) == uid) {
      if (out != nullptr) *out = std::move(r);
      return isam_.CurrentRecordId(c_.originals);
    }
  }
  return 0;
}

template <class Kept>
engine::RecordId Originals<Kept>::FindDigest(char kind, const std::string& digest,
                                             store::ExchangeOriginalRecord* out) {
  if (!open()) return 0;
  // Every way out of the loop is a break, not a return, so that the "Uid" index is restored below
  // before the result is given.
  isam_.SetIndex(c_.originals, "Digest");
  store::ExchangeOriginalRecord r;
  engine::RecordId found = 0;
  for (isam_.SeekEqual(c_.originals, {digest}); !isam_.AtEnd(c_.originals); isam_.MoveNext(c_.originals)) {
    store::Retrieve(isam_, c_.originals, r);
    if (RTrim(r.DIGEST) != digest) break;
    // Components with a UID may share the digest; they are passed over, being found by Find.
    if (r.KIND[0] == kind && IsBlank(r.UID)) {
      found = isam_.CurrentRecordId(c_.originals);
      if (out != nullptr) *out = std::move(r);
      break;
    }
  }
  isam_.SetIndex(c_.originals, "Uid");
  return found;
}

template <class Kept>
engine::RecordId Originals<Kept>::Add(const store::ExchangeOriginalRecord& original) {
  store::Insert(isam_, c_.originals, original);
  return isam_.CurrentRecordId(c_.originals);
}

// Does nothing when the record id is no longer there. Unlike Read, it does not test open(), so the
// caller must know that the tables are open.
template <class Kept>
void Originals<Kept>::Replace(engine::RecordId id, const store::ExchangeOriginalRecord& original) {
  isam_.MoveToRecord(c_.originals, id);
  if (isam_.AtEnd(c_.originals)) return;
  store::Update(isam_, c_.originals, original);
}

template <class Kept>
bool Originals<Kept>::Read(engine::RecordId id, store::ExchangeOriginalRecord& out) {
  if (!open()) return false;
  isam_.MoveToRecord(c_.originals, id);
  if (isam_.AtEnd(c_.originals)) return false;
  store::Retrieve(isam_, c_.originals, out);
  return true;
}

template <class Kept>
std::vector<typename Originals<Kept>::Row> Originals<Kept>::KeptOf(engine::RecordId id) {
  std::vector<Row> rows;
  // ORIGINAL is sought as a 32-bit number, so an id outside that range is turned away before the
  // cast could change it into another.
  if (!open() || id <= 0 || id > INT32_MAX) return rows;
  isam_.SetIndex(c_.kept, "Original");
  Row r;
  for (isam_.SeekEqual(c_.kept, {static_cast<std::int32_t>(id)}); !isam_.AtEnd(c_.kept); isam_.MoveNext(c_.kept)) {
    store::Retrieve(isam_, c_.kept, r.kept);
    if (r.kept.ORIGINAL != id) break;
    r.row = isam_.CurrentRecordId(c_.kept);
    rows.push_back(r);
  }
  // KeptFor seeks by record id and relies on this index being current again.
  isam_.SetIndex(c_.kept, "Record");
  return rows;
}

// The row is copied into `out` before its RECORD is checked, so `out` means something only when
// the result is true.
template <class Kept>
bool Originals<Kept>::KeptFor(engine::RecordId record, Row& out) {
  if (!open() || record <= 0 || record > INT32_MAX) return false;
  isam_.SeekEqual(c_.kept, {static_cast<std::int32_t>(record)});
  if (isam_.AtEnd(c_.kept)) return false;
  store::Retrieve(isam_, c_.kept, out.kept);
  out.row = isam_.CurrentRecordId(c_.kept);
  return out.kept.RECORD == record;
}

template <class Kept>
engine::RecordId Originals<Kept>::AddKept(const Kept& kept) {
  store::Insert(isam_, c_.kept, kept);
  return isam_.CurrentRecordId(c_.kept);
}

template <class Kept>
void Originals<Kept>::UpdateKept(engine::RecordId row, const Kept& kept) {
  isam_.MoveToRecord(c_.kept, row);
  if (!isam_.AtEnd(c_.kept)) store::Update(isam_, c_.kept, kept);
}

// A row already gone is passed over in silence.
template <class Kept>
void Originals<Kept>::DeleteKept(engine::RecordId row) {
  isam_.MoveToRecord(c_.kept, row);
  if (!isam_.AtEnd(c_.kept)) isam_.Delete(c_.kept);
}

// The member definitions are in this source file, so a further kind of kept record needs its own
// line here to link.
template class Originals<store::KeptEntryRecord>;
template class Originals<store::KeptCardRecord>;

// --- The export's walk ----------------------------------------------------------

namespace {
// The fields of "ExchangeKept" and "ExchangeOriginal" (store/schema.h) the walk reads.
constexpr int kKeptOriginal = 1, kKeptRid = 2, kKeptFields = 5;  // RECORD, ORIGINAL, RID, MARK, LINES, the record
// Positions count from 0 in the order listed, so a change to the order of the table's fields has
// to be followed here.
constexpr int kOriginalText = 5;                                 // UID, KIND, SEQUENCE, MODIFIED, DIGEST, TEXT
}  // namespace

KeptJoins::KeptJoins(engine::Isam& isam, Book book) {
  const BookChannels& c = ChannelsOf(book);
  if (!isam.IsOpen(c.kept) || !isam.IsOpen(c.originals)) return;
  // The accessors below go by position: join 0 gives ORIGINAL as its field 0 and RID as its field
  // 1, join 1 gives TEXT as its field 0. Reordering these lists means changing those numbers too.
  joins_ = {{c.kept, "RECORD", -1, "", {kKeptOriginal, kKeptRid}, kKeptFields},
            {c.originals, "", 0, "ORIGINAL", {kOriginalText}}};
  // Fields are read while fewer than half as many rows are kept as there are records: with 100
  // records, 49 kept rows give true and 50 give false.
  fields_ = !isam.IsOpen(c.data) || 2 * isam.RecordCount(c.kept) < isam.RecordCount(c.data);
}

// The test for no joins comes first, as there is then no join 0 to ask. The three accessors below
// make no such test, so they are for records where this gave a non-zero id.
std::int32_t KeptJoins::Original(const engine::Walked& walked) const {
  return joins_.empty() || walked.JoinedId(0) == 0 ? 0 : walked.Integer(0, 0);
}

bool KeptJoins::Occurrence(const engine::Walked& walked) const { return !walked.Text(0, 1).empty(); }

// A matching kept copy is not enough: without its component there would be no text to send out.
bool KeptJoins::Unchanged(const engine::Walked& walked) const { return walked.Same(0) && walked.JoinedId(1) != 0; }

std::string_view KeptJoins::Text(const engine::Walked& walked) const { return walked.Text(1, 0); }

}  // namespace pelm::exchange
