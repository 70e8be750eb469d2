// The four record layouts, the conversions to and from engine records, and
// the opening of the database at start-up and of the archive.
#include "store/schema.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/error.h"

namespace pelm::store {
namespace {

using engine::Column;
using engine::Layout;
using engine::Record;
using engine::Type;
using engine::Value;

// A width is given for fixed text alone; the other kinds carry 0, and LayoutBytes sizes the
// numbers by their type instead.
Column Text(const char* name, int width) { return Column{name, Type::Text, width}; }
Column Int16(const char* name) { return Column{name, Type::Int16, 0}; }
Column Int32(const char* name) { return Column{name, Type::Int32, 0}; }
Column LongText(const char* name) { return Column{name, Type::LongText, 0}; }

// Indexes of the program's own tables, in the order they are created.
using Indexes = std::vector<engine::IndexDefinition>;
// Built on the first call and handed out by reference from then on. The column names must be those
// of AppointmentLayout, and "CalDate" is the name OpenDataFiles selects.
const Indexes& TimeIndexes() {
  static const Indexes indexes = {
      {"Permanent", {"MERIDIAN", "DATE", "EVENT"}},
      {"CalDate", {"DATE", "TIME", "EVENT"}},
  };
  return indexes;
}
// One list serves "Names" in both the names file and the archive, so an index added here is made
// in each when it is next opened.
const Indexes& NamesIndexes() {
  static const Indexes indexes = {
      {"Grouping", {"GROUP", "EXT", "NAME"}},
      {"Alpha", {"EXT", "NAME"}},
      {"ZipCode", {"ZIP", "NAME"}},
      {"AssocName", {"NAME"}},
  };
  return indexes;
}

// One index for each direction of the pair: from a copy to its card, and from a card to its
// copies.
const Indexes& CopyOfIndexes() {
  static const Indexes indexes = {
      {"Copy", {"COPY"}},
      {"Card", {"CARD"}},
  };
  return indexes;
}

// RID follows UID, so the rows of one UID lie together, told apart by occurrence; "Record" leads
// back from a stored record to its UID.
const Indexes& ExchangeUidIndexes() {
  static const Indexes indexes = {
      {"Uid", {"UID", "RID"}},
      {"Record", {"RECORD"}},
  };
  return indexes;
}

// KIND comes before UID, so the same UID under two kinds gives two separate runs of keys and a
// search has to name the kind first.
const Indexes& OriginalIndexes() {
  static const Indexes indexes = {
      {"Uid", {"KIND", "UID"}},
      {"Digest", {"DIGEST"}},
  };
  return indexes;
}

// Shared by the kept entries and the kept cards, which is possible because KeptLayout puts RECORD
// and ORIGINAL in front of both.
const Indexes& KeptIndexes() {
  static const Indexes indexes = {
      {"Record", {"RECORD"}},
      {"Original", {"ORIGINAL"}},
  };
  return indexes;
}

const Indexes& SyncItemIndexes() {
  static const Indexes indexes = {{"Folder", {"FOLDER"}}};
  return indexes;
}

// The test is by name alone: an index that exists under the same name is left as it is, even if
// its columns differ from the list. The table must already be open on the channel.
void CreateMissingIndexes(engine::Isam& isam, int channel, const Indexes& indexes) {
  for (const engine::IndexDefinition& index : indexes) {
    if (!isam.HasIndex(channel, index.name)) isam.CreateIndex(channel, index.name, index.columns);
  }
}

// Field access that holds even for a record of another shape: a missing or
// mistyped field reads as blank text or 0.
// Text i of the record, cut or padded to `width`, into `out` (which keeps
// its room).
void TextAt(const Record& in, std::size_t i, std::size_t width, std::string& out) {
  // The bounds test comes first, so in[i] is not touched past the end; get_if then gives null when
  // the field holds a number.
  const std::string* s = i < in.size() ? std::get_if<std::string>(&in[i]) : nullptr;
  if (s != nullptr) {
    // Copies at most `width` characters; the resize below pads what is shorter. With width 5,
    // "ABCDEFG" becomes "ABCDE" and "AB" becomes "AB" and three blanks.
    out.assign(*s, 0, width);
  } else {
    out.clear();
  }
  out.resize(width, ' ');
}
std::string TextAt(const Record& in, std::size_t i, std::size_t width) {
  std::string out;
  TextAt(in, i, width, out);
  return out;
}
// Serves the 16-bit columns too: ToRecord widens HGT and NUM, so a record holds every integer as
// 32 bits.
std::int32_t IntAt(const Record& in, std::size_t i) {
  if (i < in.size()) {
    if (const std::int32_t* v = std::get_if<std::int32_t>(&in[i])) return *v;
  }
  return 0;
}
// Clamped before the cast so that a large value stays at the limit instead of wrapping: 40000
// reads as 32767, not -25536.
std::int16_t Int16At(const Record& in, std::size_t i) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(IntAt(in, i), INT16_MIN, INT16_MAX));
}

// Two runs of ASCII with a gap between them: 1 gives 65 (A), 26 gives 90 (Z), 27 gives 97 (a) and
// 52 gives 122 (z).
char GroupLetter(int num) { return static_cast<char>(num <= 26 ? num + 64 : num + 70); }

// Element n of the table takes the record whose NUM is n; records with a NUM
// outside 1-52 are passed over, and a group the table lacks is held as its
// letter with a blank description.
void LoadGroups(engine::Isam& isam, GroupTable& groups) {
  // 53 flags so that the group number is itself the index; element 0 is not used.
  std::array<bool, 53> loaded{};
  // The walk follows the index selected on the channel, so both callers select "Grouper" before
  // they call this.
  isam.MoveFirst(kGroupChannel);
  while (!isam.AtEnd(kGroupChannel)) {
    GroupRecord r;
    Retrieve(isam, kGroupChannel, r);
    // The range test has to stand before loaded[r.NUM], which it keeps within the array. Of two
    // records with the same NUM the first one met is kept.
    if (r.NUM >= 1 && r.NUM <= 52 && !loaded[r.NUM]) {
      loaded[r.NUM] = true;
      groups[r.NUM] = r;
    }
    // Outside the if, so that a record passed over still moves the walk on; inside it, such a
    // record would hold the loop for ever.
    isam.MoveNext(kGroupChannel);
  }
  for (int n = 1; n <= 52; ++n) {
    if (!loaded[n]) {
      // The table belongs to the caller and may hold an earlier load, so a gap is reset rather
      // than left alone.
      groups[n] = GroupRecord{};
      groups[n].NUM = static_cast<std::int16_t>(n);
    }
    // The letter belongs to the number; a stored one that is not it would
    // show a group under a letter no card can carry.
    groups[n].TAG = std::string(1, GroupLetter(n));
  }
}

}  // namespace

// The order of the columns is a contract: ToRecord and ReadAppointment go by position, not by
// name, and the kept entries append this layout whole. A column added or moved here has to be
// moved in all of them.
const Layout& AppointmentLayout() {
  static const Layout layout = {
      Int32("DATE"),     Int32("TIME"),       Int32("DURATION"),  Text("MERIDIAN", 1),
      Int32("LEAD"),     Text("PERMANENT", 1), Text("EVENT", 50), Text("COMMENT1", 50),
      Text("COMMENT2", 50),
  };
  return layout;
}

// ReadName takes both the number of fields and their widths from here, so its array of fields must
// keep the same 18 entries in the same order.
const Layout& NameLayout() {
  static const Layout layout = {
      Text("NAME", 35),     Text("BUSINESS", 45), Text("STREET", 30),   Text("SUITE", 30),
      Text("CITY", 20),     Text("STATE", 2),     Text("ZIP", 9),       Text("GROUP", 1),
      Text("WORK", 10),     Text("EXT", 10),      Text("HOME", 10),     Text("FAX", 10),
      Text("MODEM", 10),    Text("TELECOPY", 10), Text("BEEPER", 10),   Text("COMMENT1", 50),
      Text("COMMENT2", 50), Text("COMMENT3", 50),
  };
  return layout;
}

// TXT is a single column of 7 * 65 = 455 characters, with the lines one after another and no
// separators.
const Layout& MessageLayout() {
  static const Layout layout = {
      Text("KEY", 5),
      Text("TXT", MessageRecord::kLines * MessageRecord::kLineWidth),
      Int16("HGT"),
  };
  return layout;
}

const Layout& GroupLayout() {
  static const Layout layout = {Int16("NUM"), Text("TAG", 1), Text("DESC", 25)};
  return layout;
}

// The widths are the constants FromRecord reads with, so a changed width reaches the layout and
// the reading together.
const Layout& ExchangeUidLayout() {
  static const Layout layout = {Text("UID", kUidWidth), Text("RID", kRidWidth), Int32("RECORD")};
  return layout;
}

const Layout& CopyOfLayout() {
  static const Layout layout = {Int32("COPY"), Int32("CARD")};
  return layout;
}

// TEXT and THEIRS, at positions 5 and 6, are long texts: they have no width and are neither cut
// nor padded on reading.
const Layout& ExchangeOriginalLayout() {
  static const Layout layout = {Text("UID", kUidWidth),     Text("KIND", 1),
                                Int32("SEQUENCE"),          Text("MODIFIED", kModifiedWidth),
                                Text("DIGEST", kDigestWidth), LongText("TEXT"),
                                LongText("THEIRS")};
  return layout;
}

namespace {

// The columns that come before a kept record's own fields.
Layout KeptLayout(const Layout& fields) {
  // A new layout is built and the fields copied in behind the prefix. The number of columns listed
  // here must stay equal to kKeptPrefix.
  Layout layout = {Int32("RECORD"), Int32("ORIGINAL"), Text("RID", kRidWidth), Text("MARK", 1), Text("LINES", 3)};
  layout.insert(layout.end(), fields.begin(), fields.end());
  return layout;
}
// Position of the first own field in a kept record: DATE or NAME is at 5, and MERIDIAN, at 3 in a
// plain appointment, is at 5 + 3 = 8.
constexpr std::size_t kKeptPrefix = 5;

}  // namespace

// Goes through AppointmentLayout() and not a global, so the fields are built before they are
// copied, whichever layout is asked for first.
const Layout& KeptEntryLayout() {
  static const Layout layout = KeptLayout(AppointmentLayout());
  return layout;
}

const Layout& KeptCardLayout() {
  static const Layout layout = KeptLayout(NameLayout());
  return layout;
}

const Layout& SyncFolderLayout() {
  static const Layout layout = {LongText("PATH"), Text("DEVICE", 20), Text("INODE", 20), Text("ROLE", 1),
                                Int32("DAY"), Text("STAMP", kStampWidth)};
  return layout;
}

const Layout& SyncItemLayout() {
  static const Layout layout = {Int32("FOLDER"),      LongText("NAME"),     Int32("ORIGINAL"),
                                Text("FILE", 64),     Text("CONTENT", 32), Text("BASE", 32),
                                Text("DIGEST", 32),   Text("STATE", 2)};
  return layout;
}

// Says which tables belong to which file, with the layouts and indexes that the opening functions
// below also use. The two descriptions come from the same functions, so they cannot drift apart as
// long as a new table is added both here and where it is opened.
const engine::Catalogue& PelmFiles() {
  using engine::TableDefinition;
  using Supplied = TableDefinition::Supplied;
  // The lambda runs once, on the first call; later calls return the finished catalogue.
  static const engine::Catalogue files = [] {
    // The defaults describe a table of the user's own data; the two tables of the manager file
    // pass the last three arguments themselves.
    auto table = [](const char* name, const Layout& layout, const Indexes& indexes,
                    Supplied supplied = Supplied::kNo, const char* key = "", const char* what = "") {
      return TableDefinition{name, layout, indexes, supplied, key, what, {}};
    };
    const TableDefinition uids = table(kExchangeUidTable, ExchangeUidLayout(), ExchangeUidIndexes());
    const TableDefinition originals = table(kOriginalTable, ExchangeOriginalLayout(), OriginalIndexes());
    // The two kept definitions share a table name but not a layout: the calendar gets the one with
    // entries, the names file and the archive the one with cards.
    const TableDefinition kept_entries = table(kKeptTable, KeptEntryLayout(), KeptIndexes());
    const TableDefinition kept_cards = table(kKeptTable, KeptCardLayout(), KeptIndexes());
    const TableDefinition names = table("Names", NameLayout(), NamesIndexes());
    // No index is listed for the folders, which is why OpenSyncTables creates and selects one for
    // the items alone.
    const TableDefinition sync_folders = table(kSyncFolderTable, SyncFolderLayout(), {});
    const TableDefinition sync_items = table(kSyncItemTable, SyncItemLayout(), SyncItemIndexes());
    // An appointment given back without its LEAD has no lead: LEAD is its DATE.
    TableDefinition time = table("Time", AppointmentLayout(), TimeIndexes());
    // Set on this one definition after it is made, since the helper leaves the last member empty.
    time.lost_as = {{"LEAD", "DATE"}};
    return engine::Catalogue{
        {kCalendarFile, {time, uids, originals, kept_entries, sync_folders, sync_items}},
        {kNamesFile, {names, uids, originals, kept_cards, sync_folders, sync_items}},
        {kArchiveFile, {names, table(kCopyOfTable, CopyOfLayout(), CopyOfIndexes()), uids, originals, kept_cards}},
        {kManagerFile,
         {table("Messages", MessageLayout(), {{"Mess", {"KEY"}}}, Supplied::kWhole, "", "help texts"),
          table("Group", GroupLayout(), {{"Grouper", {"NUM"}}}, Supplied::kByKey, "NUM", "group records")}},
    };
  }();
  return files;
}

// Adds up the fixed part of a record, one byte for each character of text. A group record gives 2
// + 1 + 25 = 28, an appointment 4 * 4 + 1 + 1 + 3 * 50 = 168.
int LayoutBytes(const Layout& layout) {
  int bytes = 0;
  for (const Column& c : layout) {
    if (c.type == Type::LongText) continue;  // of no fixed size
    // Whatever is neither text nor Int16 counts as 4 bytes, so a further column type would need a
    // case of its own.
    bytes += c.type == Type::Text ? c.width : c.type == Type::Int16 ? 2 : 4;
  }
  return bytes;
}

namespace {

// Field i of `out` set to `value`, in the room the field had.
void Put(Record& out, std::size_t i, const std::string& value) {
  // Assigning into the text already there reuses its memory when a record is filled again and
  // again; a field that held a number is replaced by a new text.
  if (std::string* s = std::get_if<std::string>(&out[i])) {
    s->assign(value);
  } else {
    out[i] = value;
  }
}
void Put(Record& out, std::size_t i, std::int32_t value) { out[i] = value; }

template <class... Fields>
void PutAll(Record& out, const Fields&... fields) {
  // Resizing keeps the fields already there, and with them their memory; a longer record left from
  // another table is cut to this one's length.
  out.resize(sizeof...(fields));
  // The comma fold below runs from left to right, so the first argument goes to position 0, the
  // second to 1 and so on: argument order is column order.
  std::size_t i = 0;
  (Put(out, i++, fields), ...);
}

}  // namespace

// The arguments must stand in the order of AppointmentLayout. Texts go in as they are; nothing
// here pads or cuts them.
void ToRecord(const AppointmentRecord& r, Record& out) {
  PutAll(out, r.DATE, r.TIME, r.DURATION, r.MERIDIAN, r.LEAD, r.PERMANENT, r.EVENT, r.COMMENT1, r.COMMENT2);
}
void ToRecord(const NameRecord& r, Record& out) {
  PutAll(out, r.NAME, r.BUSINESS, r.STREET, r.SUITE, r.CITY, r.STATE, r.ZIP, r.GROUP, r.WORK, r.EXT, r.HOME, r.FAX,
         r.MODEM, r.TELECOPY, r.BEEPER, r.COMMENT1, r.COMMENT2, r.COMMENT3);
}
// HGT is widened because IntAt looks for a 32-bit value and would read any other kind as 0.
void ToRecord(const MessageRecord& r, Record& out) { PutAll(out, r.KEY, r.TXT, static_cast<std::int32_t>(r.HGT)); }
void ToRecord(const GroupRecord& r, Record& out) { PutAll(out, static_cast<std::int32_t>(r.NUM), r.TAG, r.DESC); }
void ToRecord(const ExchangeUidRecord& r, Record& out) { PutAll(out, r.UID, r.RID, r.RECORD); }
void ToRecord(const CopyOfRecord& r, Record& out) { PutAll(out, r.COPY, r.CARD); }
void ToRecord(const ExchangeOriginalRecord& r, Record& out) {
  PutAll(out, r.UID, r.KIND, r.SEQUENCE, r.MODIFIED, r.DIGEST, r.TEXT, r.THEIRS);
}
// The entry is laid flat behind the five prefix fields, matching KeptLayout, so DATE lands at
// position 5 and COMMENT2 at 13.
void ToRecord(const KeptEntryRecord& r, Record& out) {
  const AppointmentRecord& e = r.entry;
  PutAll(out, r.RECORD, r.ORIGINAL, r.RID, r.MARK, r.LINES, e.DATE, e.TIME, e.DURATION, e.MERIDIAN, e.LEAD,
         e.PERMANENT, e.EVENT, e.COMMENT1, e.COMMENT2);
}
void ToRecord(const SyncFolderRecord& r, Record& out) { PutAll(out, r.PATH, r.DEVICE, r.INODE, r.ROLE, r.DAY, r.STAMP); }
void ToRecord(const SyncItemRecord& r, Record& out) {
  PutAll(out, r.FOLDER, r.NAME, r.ORIGINAL, r.FILE, r.CONTENT, r.BASE, r.DIGEST, r.STATE);
}
void ToRecord(const KeptCardRecord& r, Record& out) {
  const NameRecord& c = r.card;
  PutAll(out, r.RECORD, r.ORIGINAL, r.RID, r.MARK, r.LINES, c.NAME, c.BUSINESS, c.STREET, c.SUITE, c.CITY, c.STATE,
         c.ZIP, c.GROUP, c.WORK, c.EXT, c.HOME, c.FAX, c.MODEM, c.TELECOPY, c.BEEPER, c.COMMENT1, c.COMMENT2,
         c.COMMENT3);
}

// Builds a new record, where the two-argument form refills an old one. Both list the fields
// separately, so a change of order has to be made in both.
Record ToRecord(const AppointmentRecord& r) {
  return {r.DATE, r.TIME, r.DURATION, r.MERIDIAN, r.LEAD, r.PERMANENT, r.EVENT, r.COMMENT1, r.COMMENT2};
}

Record ToRecord(const NameRecord& r) {
  return {r.NAME, r.BUSINESS, r.STREET, r.SUITE, r.CITY,     r.STATE,  r.ZIP,      r.GROUP,    r.WORK,
          r.EXT,  r.HOME,     r.FAX,    r.MODEM, r.TELECOPY, r.BEEPER, r.COMMENT1, r.COMMENT2, r.COMMENT3};
}

Record ToRecord(const MessageRecord& r) { return {r.KEY, r.TXT, static_cast<std::int32_t>(r.HGT)}; }

Record ToRecord(const GroupRecord& r) { return {static_cast<std::int32_t>(r.NUM), r.TAG, r.DESC}; }

Record ToRecord(const ExchangeUidRecord& r) { return {r.UID, r.RID, r.RECORD}; }

Record ToRecord(const CopyOfRecord& r) { return {r.COPY, r.CARD}; }

namespace {

// Text i of the record into `out` by exchanging the two texts when the
// record's already has the width (as the engine gives it), else copied.
void TakeTextAt(Record& in, std::size_t i, std::size_t width, std::string& out) {
  // Exchanging spares the copy and leaves both buffers in use. Afterwards the record holds the
  // former text of `out`, so its field is no longer data. With width 50, a text of 50 is exchanged
  // and one of 48 is copied and padded.
  std::string* s = i < in.size() ? std::get_if<std::string>(&in[i]) : nullptr;
  if (s != nullptr && s->size() == width) {
    out.swap(*s);
  } else {
    TextAt(in, i, width, out);
  }
}

// The fields of a record of the layout into `r`, each text through
// text(i, width, field): a copy or an exchange.
// The fields from position `at` of the record on.
template <class In, class Text>
void ReadAppointment(In& in, AppointmentRecord& r, const Text& text, std::size_t at = 0) {
  // `at` shifts every position: 0 for a plain appointment, kKeptPrefix for a kept one, where the
  // nine fields are read from 5 to 13.
  r.DATE = IntAt(in, at + 0);
  r.TIME = IntAt(in, at + 1);
  r.DURATION = IntAt(in, at + 2);
  // The widths written here have to agree with AppointmentLayout; a smaller one would cut the
  // stored text, and any difference would turn the exchange into a copy.
  text(at + 3, 1, r.MERIDIAN);
  r.LEAD = IntAt(in, at + 4);
  text(at + 5, 1, r.PERMANENT);
  text(at + 6, 50, r.EVENT);
  text(at + 7, 50, r.COMMENT1);
  text(at + 8, 50, r.COMMENT2);
}

// Takes no record, since all the fields are text and `text` already refers to the record it reads
// from.
template <class Text>
void ReadName(NameRecord& r, const Text& text, std::size_t at = 0) {
  // Pointers to the fields in column order, so that one loop can pair each with its position and
  // width.
  std::string* fields[] = {&r.NAME, &r.BUSINESS, &r.STREET, &r.SUITE,    &r.CITY,     &r.STATE,
                           &r.ZIP,  &r.GROUP,    &r.WORK,   &r.EXT,      &r.HOME,     &r.FAX,
                           &r.MODEM, &r.TELECOPY, &r.BEEPER, &r.COMMENT1, &r.COMMENT2, &r.COMMENT3};
  const Layout& layout = NameLayout();
  // The layout sets the count, so `fields` must have an entry for each of its columns; entries out
  // of order would put texts in the wrong fields.
  for (std::size_t i = 0; i < layout.size(); ++i) {
    text(at + i, static_cast<std::size_t>(layout[i].width), *fields[i]);
  }
}

// A long text of the record (blank when the field is missing or no text).
std::string LongTextAt(const Record& in, std::size_t i) {
  // No padding here: an empty THEIRS means there is no conflicting version, and blanks would make
  // it look like one.
  const std::string* s = i < in.size() ? std::get_if<std::string>(&in[i]) : nullptr;
  return s != nullptr ? *s : std::string();
}
// There is no width to check, so any text is exchanged. A missing one clears `out`, which may
// still hold the text of the record read before.
void TakeLongTextAt(Record& in, std::size_t i, std::string& out) {
  std::string* s = i < in.size() ? std::get_if<std::string>(&in[i]) : nullptr;
  if (s != nullptr) {
    out.swap(*s);
  } else {
    out.clear();
  }
}

// Fits both kept types because their first five members have the same names. It reads positions 0
// to 4; the caller goes on from kKeptPrefix.
template <class Kept, class Text>
void ReadKeptPrefix(const Record& in, Kept& r, const Text& text) {
  r.RECORD = IntAt(in, 0);
  r.ORIGINAL = IntAt(in, 1);
  text(2, kRidWidth, r.RID);
  text(3, 1, r.MARK);
  text(4, 3, r.LINES);
}

}  // namespace

// Copies, so the record can be used again afterwards.
void FromRecord(const Record& in, AppointmentRecord& r) {
  ReadAppointment(in, r, [&](std::size_t i, std::size_t width, std::string& out) { TextAt(in, i, width, out); });
}

void FromRecord(const Record& in, NameRecord& r) {
  ReadName(r, [&](std::size_t i, std::size_t width, std::string& out) { TextAt(in, i, width, out); });
}

// Gives the same values as FromRecord but may leave the old texts of `r` in the record, so the
// record must be filled again before it is next read.
void MoveFromRecord(Record& in, AppointmentRecord& r) {
  ReadAppointment(in, r, [&](std::size_t i, std::size_t width, std::string& out) { TakeTextAt(in, i, width, out); });
}

void MoveFromRecord(Record& in, NameRecord& r) {
  ReadName(r, [&](std::size_t i, std::size_t width, std::string& out) { TakeTextAt(in, i, width, out); });
}

void FromRecord(const Record& in, ExchangeOriginalRecord& r) {
  r.UID = TextAt(in, 0, kUidWidth);
  r.KIND = TextAt(in, 1, 1);
  r.SEQUENCE = IntAt(in, 2);
  r.MODIFIED = TextAt(in, 3, kModifiedWidth);
  r.DIGEST = TextAt(in, 4, kDigestWidth);
  r.TEXT = LongTextAt(in, 5);
  r.THEIRS = LongTextAt(in, 6);
}

// The long texts gain most here: a whole component changes hands without being copied.
void MoveFromRecord(Record& in, ExchangeOriginalRecord& r) {
  TakeTextAt(in, 0, kUidWidth, r.UID);
  TakeTextAt(in, 1, 1, r.KIND);
  r.SEQUENCE = IntAt(in, 2);
  TakeTextAt(in, 3, kModifiedWidth, r.MODIFIED);
  TakeTextAt(in, 4, kDigestWidth, r.DIGEST);
  TakeLongTextAt(in, 5, r.TEXT);
  TakeLongTextAt(in, 6, r.THEIRS);
}

void FromRecord(const Record& in, KeptEntryRecord& r) {
  auto text = [&](std::size_t i, std::size_t width, std::string& out) { TextAt(in, i, width, out); };
  ReadKeptPrefix(in, r, text);
  ReadAppointment(in, r.entry, text, kKeptPrefix);
}

// One lambda serves both parts; the positions it receives already include the prefix, so it needs
// no offset of its own.
void MoveFromRecord(Record& in, KeptEntryRecord& r) {
  auto text = [&](std::size_t i, std::size_t width, std::string& out) { TakeTextAt(in, i, width, out); };
  ReadKeptPrefix(in, r, text);
  ReadAppointment(in, r.entry, text, kKeptPrefix);
}

void FromRecord(const Record& in, KeptCardRecord& r) {
  auto text = [&](std::size_t i, std::size_t width, std::string& out) { TextAt(in, i, width, out); };
  ReadKeptPrefix(in, r, text);
  ReadName(r.card, text, kKeptPrefix);
}

void MoveFromRecord(Record& in, KeptCardRecord& r) {
  auto text = [&](std::size_t i, std::size_t width, std::string& out) { TakeTextAt(in, i, width, out); };
  ReadKeptPrefix(in, r, text);
  ReadName(r.card, text, kKeptPrefix);
}

void FromRecord(const Record& in, SyncFolderRecord& r) {
  r.PATH = LongTextAt(in, 0);
  r.DEVICE = TextAt(in, 1, 20);
  r.INODE = TextAt(in, 2, 20);
  r.ROLE = TextAt(in, 3, 1);
  r.DAY = IntAt(in, 4);
  r.STAMP = TextAt(in, 5, kStampWidth);
}

void FromRecord(const Record& in, SyncItemRecord& r) {
  r.FOLDER = IntAt(in, 0);
  r.NAME = LongTextAt(in, 1);
  r.ORIGINAL = IntAt(in, 2);
  r.FILE = TextAt(in, 3, 64);
  r.CONTENT = TextAt(in, 4, 32);
  r.BASE = TextAt(in, 5, 32);
  r.DIGEST = TextAt(in, 6, 32);
  r.STATE = TextAt(in, 7, 2);
}

// These six take the same call as the types above but copy, so the record keeps its texts.
void MoveFromRecord(Record& in, MessageRecord& r) { FromRecord(in, r); }
void MoveFromRecord(Record& in, SyncFolderRecord& r) { FromRecord(in, r); }
void MoveFromRecord(Record& in, SyncItemRecord& r) { FromRecord(in, r); }
void MoveFromRecord(Record& in, GroupRecord& r) { FromRecord(in, r); }
void MoveFromRecord(Record& in, ExchangeUidRecord& r) { FromRecord(in, r); }
void MoveFromRecord(Record& in, CopyOfRecord& r) { FromRecord(in, r); }

// A missing height reads as 0 and becomes 1; a stored 9 becomes 7.
void FromRecord(const Record& in, MessageRecord& r) {
  r.KEY = TextAt(in, 0, 5);
  r.TXT = TextAt(in, 1, MessageRecord::kLines * MessageRecord::kLineWidth);
  // A height outside 1-7 would place the box off the screen.
  r.HGT = std::clamp<std::int16_t>(Int16At(in, 2), 1, MessageRecord::kLines);
}

// TAG is taken as stored here; LoadGroups then replaces it with the letter that belongs to NUM.
void FromRecord(const Record& in, GroupRecord& r) {
  r.NUM = Int16At(in, 0);
  r.TAG = TextAt(in, 1, 1);
  r.DESC = TextAt(in, 2, 25);
}

void FromRecord(const Record& in, ExchangeUidRecord& r) {
  r.UID = TextAt(in, 0, kUidWidth);
  r.RID = TextAt(in, 1, kRidWidth);
  r.RECORD = IntAt(in, 2);
}

void FromRecord(const Record& in, CopyOfRecord& r) {
  r.COPY = IntAt(in, 0);
  r.CARD = IntAt(in, 1);
}

namespace {

// The exchange's tables of `file` on the channels given (0: not that one):
// made with their indexes when missing, or for reading only opened where
// the file has them (the data table of the file is open on another
// channel then). Selects "Uid", "Uid" and "Record".
void OpenExchangeTablesOf(engine::Isam& isam, const char* file, int uids, int originals, int kept,
                          const Layout& kept_layout, engine::OpenMode mode) {
  // The rows refer to the layouts and indexes instead of copying them; these are statics of their
  // functions and outlive the call.
  const struct {
    int channel;
    const char* table;
    const Layout& layout;
    const Indexes& indexes;
    const char* index;
  } tables[] = {
      {uids, kExchangeUidTable, ExchangeUidLayout(), ExchangeUidIndexes(), "Uid"},
      {originals, kOriginalTable, ExchangeOriginalLayout(), OriginalIndexes(), "Uid"},
      {kept, kKeptTable, kept_layout, KeptIndexes(), "Record"},
  };
  for (const auto& t : tables) {
    if (t.channel == 0) continue;
    // Nothing is created when reading: a table the file lacks is passed over, leaving its channel
    // unopened, and missing indexes are not made.
    if (mode == engine::OpenMode::kReadOnly) {
      if (!isam.OpenTableIfPresent(t.channel, file, t.table, t.layout)) continue;
    } else {
      isam.OpenTable(t.channel, file, t.table, t.layout, mode);
      CreateMissingIndexes(isam, t.channel, t.indexes);
    }
    // A file opened for reading may lack the index, so it is looked for before it is selected.
    if (isam.HasIndex(t.channel, t.index)) isam.SetIndex(t.channel, t.index);
  }
}

}  // namespace

// Returns false, with the reason in `failure` if one is wanted, when the manager file cannot be
// used. On that path `groups` may be partly filled.
bool OpenDatabase(engine::Isam& isam, GroupTable& groups, std::string* failure) {
  // The help file comes first: it ships with the program and a missing one
  // is never created, and without it the program goes no further, so the
  // data files are opened (and made on a first start) only once it is sound.
  isam.SetCatalogue(PelmFiles());
  try {
    isam.OpenTable(kMessagesChannel, kManagerFile, "Messages", MessageLayout(),
                   engine::OpenMode::kMustExist);
    isam.OpenTable(kGroupChannel, kManagerFile, "Group", GroupLayout(), engine::OpenMode::kMustExist);
    // Selected before LoadGroups, which walks the table in the order of the current index.
    isam.SetIndex(kGroupChannel, "Grouper");
    LoadGroups(isam, groups);
    isam.SetIndex(kMessagesChannel, "Mess");
  } catch (const platform::ProgramError& e) {
    // Both channels are closed whichever step failed, so neither stays open after a false return.
    isam.Close(kMessagesChannel);
    isam.Close(kGroupChannel);
    if (failure) *failure = e.what();
    return false;
  }

  // Outside the try: an error in the data files is not turned into false but passes on to the
  // caller as an exception.
  OpenDataFiles(isam);
  return true;
}

// Each table is opened first, then its missing indexes are made, then one is selected, since
// selecting needs the index to exist. OpenDatabase sets the catalogue before it comes here.
void OpenDataFiles(engine::Isam& isam) {
  isam.OpenTable(kTimeChannel, kCalendarFile, "Time", AppointmentLayout());
  isam.OpenTable(kNamesChannel, kNamesFile, "Names", NameLayout());
  CreateMissingIndexes(isam, kTimeChannel, TimeIndexes());
  CreateMissingIndexes(isam, kNamesChannel, NamesIndexes());
  isam.SetIndex(kTimeChannel, "CalDate");
  isam.SetIndex(kNamesChannel, "AssocName");
}

// Reads the groups of a manager file named by the caller, without changing it. It borrows
// kGroupChannel, the channel OpenDatabase uses, and leaves it closed on success and on failure
// alike.
bool ReadGroupTable(engine::Isam& isam, const std::string& manager, GroupTable& groups, std::string* failure) {
  try {
    isam.OpenTable(kGroupChannel, manager, "Group", GroupLayout(), engine::OpenMode::kReadOnly);
    isam.SetIndex(kGroupChannel, "Grouper");
    LoadGroups(isam, groups);
    isam.Close(kGroupChannel);
    return true;
  } catch (const platform::ProgramError& e) {
    isam.Close(kGroupChannel);
    if (failure) *failure = e.what();
    return false;
  }
}

// Opens all five archive tables; CloseArchive lists the same five channels, so a table added here
// needs its channel there.
void OpenArchive(engine::Isam& isam) {
  isam.SetCatalogue(PelmFiles());
  isam.OpenTable(kArchiveChannel, kArchiveFile, "Names", NameLayout());
  CreateMissingIndexes(isam, kArchiveChannel, NamesIndexes());
  isam.SetIndex(kArchiveChannel, "AssocName");
  isam.OpenTable(kCopyOfChannel, kArchiveFile, kCopyOfTable, CopyOfLayout());
  CreateMissingIndexes(isam, kCopyOfChannel, CopyOfIndexes());
  isam.SetIndex(kCopyOfChannel, "Copy");
  OpenExchangeTablesOf(isam, kArchiveFile, kArchiveUidChannel, kArchiveOriginalChannel, kArchiveKeptChannel,
                       KeptCardLayout(), engine::OpenMode::kCreate);
}

void CloseArchive(engine::Isam& isam) {
  // The first close commits the file's work; when that fails, the other
  // channels are closed all the same and the first failure is the one
  // reported.
  const int channels[] = {kCopyOfChannel, kArchiveUidChannel, kArchiveOriginalChannel, kArchiveKeptChannel,
                          kArchiveChannel};
  bool failed = false;
  for (int channel : channels) {
    try {
      isam.Close(channel);
    } catch (const platform::ProgramError&) {
      if (failed) continue;  // the same failure again: the one caught first is reported
      failed = true;
      // Goes through the whole list again, the channel that failed included, and swallows further
      // errors so that one failure does not keep the rest from being tried.
      for (int other : channels) {
        try {
          isam.Close(other);
        } catch (const platform::ProgramError&) {
        }
      }
      // The inner handlers have ended by now, so this passes on the exception caught first.
      throw;
    }
  }
}

// The UID tables are opened by the first call, which also sets the catalogue; that is why the two
// calls after it pass 0 for the UID channel.
void OpenExchangeTables(engine::Isam& isam) {
  OpenExchangeUids(isam);
  OpenExchangeTablesOf(isam, kCalendarFile, 0, kTimeOriginalChannel, kTimeKeptChannel, KeptEntryLayout(),
                       engine::OpenMode::kCreate);
  OpenExchangeTablesOf(isam, kNamesFile, 0, kNamesOriginalChannel, kNamesKeptChannel, KeptCardLayout(),
                       engine::OpenMode::kCreate);
}

void OpenExchangeTablesToRead(engine::Isam& isam, const char* file) {
  // Compares the characters, not the pointers. Any name other than the names file's is taken for
  // the calendar, so the archive cannot be opened through here.
  const bool cards = std::string(file) == kNamesFile;
  OpenExchangeTablesOf(isam, file, cards ? kNamesUidChannel : kTimeUidChannel,
                       cards ? kNamesOriginalChannel : kTimeOriginalChannel,
                       cards ? kNamesKeptChannel : kTimeKeptChannel, cards ? KeptCardLayout() : KeptEntryLayout(),
                       engine::OpenMode::kReadOnly);
}

// The file's name picks its pair of channels, so the sync tables of the calendar and of the names
// can be open together.
void OpenSyncTables(engine::Isam& isam, const char* file) {
  isam.SetCatalogue(PelmFiles());
  const bool cards = std::string(file) == kNamesFile;
  const int folders = cards ? kNamesSyncFolderChannel : kTimeSyncFolderChannel;
  const int items = cards ? kNamesSyncItemChannel : kTimeSyncItemChannel;
  isam.OpenTable(folders, file, kSyncFolderTable, SyncFolderLayout());
  isam.OpenTable(items, file, kSyncItemTable, SyncItemLayout());
  CreateMissingIndexes(isam, items, SyncItemIndexes());
  // With "Folder" selected, the items of one folder can be found together by its isam_id.
  isam.SetIndex(items, "Folder");
}

void OpenExchangeUids(engine::Isam& isam) {
  isam.SetCatalogue(PelmFiles());
  // Each channel is paired with its file, so both UID tables go through the same steps and end
  // with "Uid" selected.
  for (auto [channel, file] : {std::pair{kTimeUidChannel, kCalendarFile}, std::pair{kNamesUidChannel, kNamesFile}}) {
    isam.OpenTable(channel, file, kExchangeUidTable, ExchangeUidLayout());
    CreateMissingIndexes(isam, channel, ExchangeUidIndexes());
    isam.SetIndex(channel, "Uid");
  }
}

}  // namespace pelm::store
