// What the exchange keeps of the components other programs gave
// (store/schema.h: "ExchangeOriginal" and "ExchangeKept"), and the rules it
// judges them by: the version of a component, and whether a record was
// changed in pelm since it was stored from one.
//
// Versions. A component's version is its SEQUENCE (0 without one) and its
// LAST-MODIFIED (for a card its REV), taken over every component of one UID
// (a repeating event with its changed occurrences: the highest of each),
// and the digest of its text. A version in a file is newer than the kept
// one when its SEQUENCE is higher; with the same SEQUENCE, when its
// LAST-MODIFIED (REV) is later - where both have one - or else when its
// text is different. DTSTAMP (and REV where it cannot decide) never makes a
// version newer: many programs stamp every component at each export.
//
// Changes. A record is changed in pelm when a field the user can edit
// differs from the kept copy of it, but the program's own moves are not
// changes: a to-do entry carried forward to today (a later day, no time,
// announced from that day), a permanent entry moved on by whole years (its
// day and month kept, its lead moved with it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/isam.h"
#include "model/record_identity.h"
#include "store/records.h"

namespace pelm::exchange {

// Which side an import takes for a component changed both in pelm and in
// the file: neither (a conflict, told), the file's, or pelm's.
enum class Prefer { kNeither, kFile, kPelm };

struct Version {
  std::int32_t sequence = 0;
  std::string modified;  // compact UTC ("20260301T085500Z"), "" without one
  std::string digest;
};

// The version of the events and to-dos in `text`, or of the card.
Version CalendarVersion(std::string_view text);
Version CardVersion(std::string_view text);
// The digest of a text: its content lines unfolded, those of DTSTAMP, REV
// and PRODID left out, hashed to 32 hexadecimal digits.
std::string TextDigest(std::string_view text);
// "2026-01-10T08:30:00Z" as "20260110T083000Z"; a date as "20260110".
std::string CompactStamp(std::string_view value);

bool IsNewer(const Version& file, const Version& kept, bool card);

// How an import tells that a file holds a newer version of a kept
// component:
//   kByVersion    by the versions, as above: --import, which keeps no
//                 account of the files it read
//   kAlways       always: the caller knows that the file changed since it
//                 was last read (the sync, by the file's kept state),
//                 whatever its SEQUENCE, LAST-MODIFIED or REV say - programs
//                 that edit a folder do not always raise them
//   kIfDifferent  when its text is not the kept one (the sync meeting a
//                 file for the first time: the kept component is the base)
//   kNever        never: the caller reads a file again that has not
//                 changed (a series spread over a window that moved, a
//                 conflict resolved)
enum class Newer { kByVersion, kAlways, kIfDifferent, kNever };
bool IsNewer(Newer rule, const Version& file, const Version& kept, bool card);

// The rules of one import of a file.
//   prefer  the side taken of a change made both in pelm and in the file
//   newer   how a newer version is told
//   pair    a component that is already present, but that no kept
//           component holds, is paired with its record instead of being
//           passed over: the record made in pelm that carries its UID (one
//           an export gave out), or for a component without a UID the
//           equal record that no import keeps. The component becomes that
//           record's kept component, with the fields it maps to as the
//           kept copy; where they differ from the record, it is a
//           conflict. (The sync pairs what a folder already holds; --import
//           does not, as an export's file brought back changes nothing.)
struct ImportRules {
  Prefer prefer = Prefer::kNeither;
  Newer newer = Newer::kByVersion;
  bool pair = false;
};

// What an import did with the components of one UID, or with one
// component without a UID, for a caller that keeps an account of its own
// beside the report's (the sync).
struct ImportedGroup {
  enum class How {
    kNothing,     // nothing kept: each component was refused or skipped
    kStored,      // new records stored
    kPresent,     // already there (or paired), nothing changed
    kUpdated,     // a newer version took the place of the kept one
    kBroughtBack, // deleted in pelm, stored again from the newer version
    kConflict,    // changed in pelm and in the file: both kept
  };
  How how = How::kNothing;
  std::string uid;                // as the file writes it; "" without one
  std::string what;               // its first component for the reader ("event \"Lunch\"")
  engine::RecordId original = 0;  // the kept component that holds it now; 0 for none
  bool unreadable = false;        // kNothing because a component could not be read at all
};
// The kept version of a kept component.
Version KeptVersion(const store::ExchangeOriginalRecord& original);
// The version put into a kept component.
void SetVersion(store::ExchangeOriginalRecord& original, const Version& v);

// What an import does with one record made from a kept component, when
// the file holds the component again:
//   kNone       nothing: not newer, removed by housekeeping, or already so
//   kTake       the record and its kept copy become the file's
//   kKeep       the kept copy becomes the file's; the record stays (both
//               sides made the same change, or --prefer-pelm)
//   kConflict   changed in pelm and in the file: nothing, and told
//   kBringBack  deleted in pelm and changed in the file: stored again
enum class Outcome { kNone, kTake, kKeep, kConflict, kBringBack };
struct Sides {
  char mark = ' ';         // of the kept row (record_identity.h)
  bool live = false;       // the record is there
  bool changed = false;    // changed in pelm since it was kept
  bool same_now = false;   // the record is as the file's version maps
  bool same_kept = false;  // the kept copy is as the file's version maps
};
Outcome Decide(const Sides& s, bool newer, bool pending, Prefer prefer);

bool EntryChanged(const store::AppointmentRecord& now, const store::AppointmentRecord& kept);
// Whether the day, time and lead of `now` are those of `kept`, or differ
// only by the program's own move.
bool SameWhen(const store::AppointmentRecord& now, const store::AppointmentRecord& kept);
bool CardChanged(const store::NameRecord& now, const store::NameRecord& kept);
// Every field equal.
bool SameEntry(const store::AppointmentRecord& a, const store::AppointmentRecord& b);
bool SameCard(const store::NameRecord& a, const store::NameRecord& b);

// The kept components and records of one book, on its channels
// (model/record_identity.h); `open()` is false where the tables are not
// open (a file without them, read by an export), and it then holds
// nothing.
template <class Kept>
class Originals {
 public:
  Originals(engine::Isam& isam, Book book) : isam_(isam), c_(ChannelsOf(book)) {}
  bool open() const { return isam_.IsOpen(c_.originals) && isam_.IsOpen(c_.kept); }

  // The kept component of `kind` ('E', 'C', 'Z') and UID (as the UID
  // table keeps it, compared exactly) into `out`; its record id, 0 for
  // none.
  engine::RecordId Find(char kind, const std::string& uid, store::ExchangeOriginalRecord* out);
  // The first kept component with that digest and no UID; 0 for none.
  engine::RecordId FindDigest(char kind, const std::string& digest, store::ExchangeOriginalRecord* out);
  engine::RecordId Add(const store::ExchangeOriginalRecord& original);
  void Replace(engine::RecordId id, const store::ExchangeOriginalRecord& original);
  bool Read(engine::RecordId id, store::ExchangeOriginalRecord& out);

  // The kept records made from component `id`, each with the record id of
  // its own row.
  struct Row {
    engine::RecordId row = 0;
    Kept kept;
  };
  std::vector<Row> KeptOf(engine::RecordId id);
  // The kept row of record `record`; false for none.
  bool KeptFor(engine::RecordId record, Row& out);
  engine::RecordId AddKept(const Kept& kept);
  void UpdateKept(engine::RecordId row, const Kept& kept);
  void DeleteKept(engine::RecordId row);

  engine::Isam& isam() { return isam_; }
  const BookChannels& channels() const { return c_; }

 private:
  engine::Isam& isam_;
  const BookChannels& c_;
};

using EntryOriginals = Originals<store::KeptEntryRecord>;
using CardOriginals = Originals<store::KeptCardRecord>;

// What an export's walk (Isam::Walk) reads beside each record of a book:
// its kept row (join 0) with its component's record id and its occurrence,
// compared with the record as the file holds it, and the text of that
// component (join 1), so that a record unchanged since it was stored goes
// out as its component with nothing of it converted. No joins where the
// tables are not open (a file without them, read by an export): every
// record is then one made in pelm.
class KeptJoins {
 public:
  KeptJoins(engine::Isam& isam, Book book);
  const std::vector<engine::Join>& joins() const { return joins_; }
  // Whether the walk had best read the records' fields: unless most of
  // them were made from kept components, whose unchanged records need
  // none. This is an optimization only.
  bool fields() const { return fields_; }

  // Of a record walked: the record id of the kept component it was made
  // from; 0 for none (a record made in pelm).
  std::int32_t Original(const engine::Walked& walked) const;
  // Of a record made from a kept component: whether it is one of the
  // occurrences a repeating event was spread into (its kept row has a
  // RID); whether it is as it was kept and its component is there; and
  // that component's text as kept.
  bool Occurrence(const engine::Walked& walked) const;
  bool Unchanged(const engine::Walked& walked) const;
  std::string_view Text(const engine::Walked& walked) const;

 private:
  std::vector<engine::Join> joins_;
  bool fields_ = true;
};

}  // namespace pelm::exchange
