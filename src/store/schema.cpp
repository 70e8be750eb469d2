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

Column Text(const char* name, int width) { return Column{name, Type::Text, width}; }
Column Int16(const char* name) { return Column{name, Type::Int16, 0}; }
Column Int32(const char* name) { return Column{name, Type::Int32, 0}; }

// Indexes of the program's own tables, in the order they are created.
using Indexes = std::vector<engine::IndexDefinition>;
const Indexes& TimeIndexes() {
  static const Indexes indexes = {
      {"Permanent", {"MERIDIAN", "DATE", "EVENT"}},
      {"CalDate", {"DATE", "TIME", "EVENT"}},
  };
  return indexes;
}
const Indexes& NamesIndexes() {
  static const Indexes indexes = {
      {"Grouping", {"GROUP", "EXT", "NAME"}},
      {"Alpha", {"EXT", "NAME"}},
      {"ZipCode", {"ZIP", "NAME"}},
      {"AssocName", {"NAME"}},
  };
  return indexes;
}

const Indexes& CopyOfIndexes() {
  static const Indexes indexes = {
      {"Copy", {"COPY"}},
      {"Card", {"CARD"}},
  };
  return indexes;
}

const Indexes& ExchangeUidIndexes() {
  static const Indexes indexes = {
      {"Uid", {"UID", "RID"}},
      {"Record", {"RECORD"}},
  };
  return indexes;
}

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
  const std::string* s = i < in.size() ? std::get_if<std::string>(&in[i]) : nullptr;
  if (s != nullptr) {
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
std::int32_t IntAt(const Record& in, std::size_t i) {
  if (i < in.size()) {
    if (const std::int32_t* v = std::get_if<std::int32_t>(&in[i])) return *v;
  }
  return 0;
}
std::int16_t Int16At(const Record& in, std::size_t i) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(IntAt(in, i), INT16_MIN, INT16_MAX));
}

char GroupLetter(int num) { return static_cast<char>(num <= 26 ? num + 64 : num + 70); }

// Element n of the table takes the record whose NUM is n; records with a NUM
// outside 1-52 are passed over, and a group the table lacks is held as its
// letter with a blank description.
void LoadGroups(engine::Isam& isam, GroupTable& groups) {
  std::array<bool, 53> loaded{};
  isam.MoveFirst(kGroupChannel);
  while (!isam.AtEnd(kGroupChannel)) {
    GroupRecord r;
    Retrieve(isam, kGroupChannel, r);
    if (r.NUM >= 1 && r.NUM <= 52 && !loaded[r.NUM]) {
      loaded[r.NUM] = true;
      groups[r.NUM] = r;
    }
    isam.MoveNext(kGroupChannel);
  }
  for (int n = 1; n <= 52; ++n) {
    if (!loaded[n]) {
      groups[n] = GroupRecord{};
      groups[n].NUM = static_cast<std::int16_t>(n);
    }
    // The letter belongs to the number; a stored one that is not it would
    // show a group under a letter no card can carry.
    groups[n].TAG = std::string(1, GroupLetter(n));
  }
}

}  // namespace

const Layout& AppointmentLayout() {
  static const Layout layout = {
      Int32("DATE"),     Int32("TIME"),       Int32("DURATION"),  Text("MERIDIAN", 1),
      Int32("LEAD"),     Text("PERMANENT", 1), Text("EVENT", 50), Text("COMMENT1", 50),
      Text("COMMENT2", 50),
  };
  return layout;
}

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

const Layout& ExchangeUidLayout() {
  static const Layout layout = {Text("UID", kUidWidth), Text("RID", kRidWidth), Int32("RECORD")};
  return layout;
}

const Layout& CopyOfLayout() {
  static const Layout layout = {Int32("COPY"), Int32("CARD")};
  return layout;
}

const engine::Catalogue& PelmFiles() {
  using engine::TableDefinition;
  using Supplied = TableDefinition::Supplied;
  static const engine::Catalogue files = [] {
    auto table = [](const char* name, const Layout& layout, const Indexes& indexes,
                    Supplied supplied = Supplied::kNo, const char* key = "", const char* what = "") {
      return TableDefinition{name, layout, indexes, supplied, key, what, {}};
    };
    const TableDefinition uids = table(kExchangeUidTable, ExchangeUidLayout(), ExchangeUidIndexes());
    const TableDefinition names = table("Names", NameLayout(), NamesIndexes());
    // An appointment given back without its LEAD has no lead: LEAD is its DATE.
    TableDefinition time = table("Time", AppointmentLayout(), TimeIndexes());
    time.lost_as = {{"LEAD", "DATE"}};
    return engine::Catalogue{
        {kCalendarFile, {time, uids}},
        {kNamesFile, {names, uids}},
        {kArchiveFile, {names, table(kCopyOfTable, CopyOfLayout(), CopyOfIndexes())}},
        {kManagerFile,
         {table("Messages", MessageLayout(), {{"Mess", {"KEY"}}}, Supplied::kWhole, "", "help texts"),
          table("Group", GroupLayout(), {{"Grouper", {"NUM"}}}, Supplied::kByKey, "NUM", "group records")}},
    };
  }();
  return files;
}

int LayoutBytes(const Layout& layout) {
  int bytes = 0;
  for (const Column& c : layout) {
    bytes += c.type == Type::Text ? c.width : c.type == Type::Int16 ? 2 : 4;
  }
  return bytes;
}

namespace {

// Field i of `out` set to `value`, in the room the field had.
void Put(Record& out, std::size_t i, const std::string& value) {
  if (std::string* s = std::get_if<std::string>(&out[i])) {
    s->assign(value);
  } else {
    out[i] = value;
  }
}
void Put(Record& out, std::size_t i, std::int32_t value) { out[i] = value; }

template <class... Fields>
void PutAll(Record& out, const Fields&... fields) {
  out.resize(sizeof...(fields));
  std::size_t i = 0;
  (Put(out, i++, fields), ...);
}

}  // namespace

void ToRecord(const AppointmentRecord& r, Record& out) {
  PutAll(out, r.DATE, r.TIME, r.DURATION, r.MERIDIAN, r.LEAD, r.PERMANENT, r.EVENT, r.COMMENT1, r.COMMENT2);
}
void ToRecord(const NameRecord& r, Record& out) {
  PutAll(out, r.NAME, r.BUSINESS, r.STREET, r.SUITE, r.CITY, r.STATE, r.ZIP, r.GROUP, r.WORK, r.EXT, r.HOME, r.FAX,
         r.MODEM, r.TELECOPY, r.BEEPER, r.COMMENT1, r.COMMENT2, r.COMMENT3);
}
void ToRecord(const MessageRecord& r, Record& out) { PutAll(out, r.KEY, r.TXT, static_cast<std::int32_t>(r.HGT)); }
void ToRecord(const GroupRecord& r, Record& out) { PutAll(out, static_cast<std::int32_t>(r.NUM), r.TAG, r.DESC); }
void ToRecord(const ExchangeUidRecord& r, Record& out) { PutAll(out, r.UID, r.RID, r.RECORD); }
void ToRecord(const CopyOfRecord& r, Record& out) { PutAll(out, r.COPY, r.CARD); }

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
  std::string* s = i < in.size() ? std::get_if<std::string>(&in[i]) : nullptr;
  if (s != nullptr && s->size() == width) {
    out.swap(*s);
  } else {
    TextAt(in, i, width, out);
  }
}

// The fields of a record of the layout into `r`, each text through
// text(i, width, field): a copy or an exchange.
template <class In, class Text>
void ReadAppointment(In& in, AppointmentRecord& r, const Text& text) {
  r.DATE = IntAt(in, 0);
  r.TIME = IntAt(in, 1);
  r.DURATION = IntAt(in, 2);
  text(3, 1, r.MERIDIAN);
  r.LEAD = IntAt(in, 4);
  text(5, 1, r.PERMANENT);
  text(6, 50, r.EVENT);
  text(7, 50, r.COMMENT1);
  text(8, 50, r.COMMENT2);
}

template <class Text>
void ReadName(NameRecord& r, const Text& text) {
  std::string* fields[] = {&r.NAME, &r.BUSINESS, &r.STREET, &r.SUITE,    &r.CITY,     &r.STATE,
                           &r.ZIP,  &r.GROUP,    &r.WORK,   &r.EXT,      &r.HOME,     &r.FAX,
                           &r.MODEM, &r.TELECOPY, &r.BEEPER, &r.COMMENT1, &r.COMMENT2, &r.COMMENT3};
  const Layout& layout = NameLayout();
  for (std::size_t i = 0; i < layout.size(); ++i) text(i, static_cast<std::size_t>(layout[i].width), *fields[i]);
}

}  // namespace

void FromRecord(const Record& in, AppointmentRecord& r) {
  ReadAppointment(in, r, [&](std::size_t i, std::size_t width, std::string& out) { TextAt(in, i, width, out); });
}

void FromRecord(const Record& in, NameRecord& r) {
  ReadName(r, [&](std::size_t i, std::size_t width, std::string& out) { TextAt(in, i, width, out); });
}

void MoveFromRecord(Record& in, AppointmentRecord& r) {
  ReadAppointment(in, r, [&](std::size_t i, std::size_t width, std::string& out) { TakeTextAt(in, i, width, out); });
}

void MoveFromRecord(Record& in, NameRecord& r) {
  ReadName(r, [&](std::size_t i, std::size_t width, std::string& out) { TakeTextAt(in, i, width, out); });
}

void MoveFromRecord(Record& in, MessageRecord& r) { FromRecord(in, r); }
void MoveFromRecord(Record& in, GroupRecord& r) { FromRecord(in, r); }
void MoveFromRecord(Record& in, ExchangeUidRecord& r) { FromRecord(in, r); }
void MoveFromRecord(Record& in, CopyOfRecord& r) { FromRecord(in, r); }

void FromRecord(const Record& in, MessageRecord& r) {
  r.KEY = TextAt(in, 0, 5);
  r.TXT = TextAt(in, 1, MessageRecord::kLines * MessageRecord::kLineWidth);
  // A height outside 1-7 would place the box off the screen.
  r.HGT = std::clamp<std::int16_t>(Int16At(in, 2), 1, MessageRecord::kLines);
}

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

bool OpenDatabase(engine::Isam& isam, GroupTable& groups, std::string* failure) {
  // The help file comes first: it ships with the program and a missing one
  // is never created, and without it the program goes no further, so the
  // data files are opened (and made on a first start) only once it is sound.
  isam.SetCatalogue(PelmFiles());
  try {
    isam.OpenTable(kMessagesChannel, kManagerFile, "Messages", MessageLayout(),
                   engine::OpenMode::kMustExist);
    isam.OpenTable(kGroupChannel, kManagerFile, "Group", GroupLayout(), engine::OpenMode::kMustExist);
    isam.SetIndex(kGroupChannel, "Grouper");
    LoadGroups(isam, groups);
    isam.SetIndex(kMessagesChannel, "Mess");
  } catch (const platform::ProgramError& e) {
    isam.Close(kMessagesChannel);
    isam.Close(kGroupChannel);
    if (failure) *failure = e.what();
    return false;
  }

  OpenDataFiles(isam);
  return true;
}

void OpenDataFiles(engine::Isam& isam) {
  isam.OpenTable(kTimeChannel, kCalendarFile, "Time", AppointmentLayout());
  isam.OpenTable(kNamesChannel, kNamesFile, "Names", NameLayout());
  CreateMissingIndexes(isam, kTimeChannel, TimeIndexes());
  CreateMissingIndexes(isam, kNamesChannel, NamesIndexes());
  isam.SetIndex(kTimeChannel, "CalDate");
  isam.SetIndex(kNamesChannel, "AssocName");
}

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

void OpenArchive(engine::Isam& isam) {
  isam.SetCatalogue(PelmFiles());
  isam.OpenTable(kArchiveChannel, kArchiveFile, "Names", NameLayout());
  CreateMissingIndexes(isam, kArchiveChannel, NamesIndexes());
  isam.SetIndex(kArchiveChannel, "AssocName");
  isam.OpenTable(kCopyOfChannel, kArchiveFile, kCopyOfTable, CopyOfLayout());
  CreateMissingIndexes(isam, kCopyOfChannel, CopyOfIndexes());
  isam.SetIndex(kCopyOfChannel, "Copy");
}

void CloseArchive(engine::Isam& isam) {
  // The first close commits the file's work; when that fails, channel 3
  // is closed all the same and the first failure is the one reported.
  try {
    isam.Close(kCopyOfChannel);
  } catch (const platform::ProgramError&) {
    try {
      isam.Close(kArchiveChannel);
    } catch (const platform::ProgramError&) {
      // The same failure again: the one already caught is reported.
    }
    throw;
  }
  isam.Close(kArchiveChannel);
}

void OpenExchangeUids(engine::Isam& isam) {
  isam.SetCatalogue(PelmFiles());
  for (auto [channel, file] : {std::pair{kTimeUidChannel, kCalendarFile}, std::pair{kNamesUidChannel, kNamesFile}}) {
    isam.OpenTable(channel, file, kExchangeUidTable, ExchangeUidLayout());
    CreateMissingIndexes(isam, channel, ExchangeUidIndexes());
    isam.SetIndex(channel, "Uid");
  }
}

}  // namespace pelm::store
