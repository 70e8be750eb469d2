// The walk of a book for the sync (pelm_side.h).
#include "sync/pelm_side.h"

#include <cstdio>
#include <cstdlib>

#include "formats/originals.h"
#include "model/text.h"
#include "store/schema.h"

namespace pelm::sync {
namespace {

constexpr std::size_t kKeptFields = 5;  // RECORD, ORIGINAL, RID, MARK, LINES, then the record's own
constexpr std::size_t kMeridian = 3;    // the field of an entry's kind in "Time"

// Two FNV-1a hashes of different bases, of what is fed to them.
struct Hasher {
  std::uint64_t a = 0xcbf29ce484222325ULL, b = 0x84222325cbf29ce4ULL;
  void Byte(unsigned char c) {
    a = (a ^ c) * 0x100000001b3ULL;
    b = (b ^ c) * 0x100000001b3ULL;
  }
  void Text(std::string_view s) {
    for (char c : s) Byte(static_cast<unsigned char>(c));
    // Ends each text, so that "ab" and "c" do not hash like "a" and "bc".
    Byte(0x1F);
  }
  void Value(const engine::Value& v) {
    if (const std::string* s = std::get_if<std::string>(&v)) {
      Text(*s);
    } else {
      const auto n = static_cast<std::uint32_t>(std::get<std::int32_t>(v));
      // Lowest byte first by shifting, whatever the machine's byte order: 258 is fed as 2, 1, 0,
      // 0.
      for (int i = 0; i < 4; ++i) Byte(static_cast<unsigned char>(n >> (8 * i)));
      Byte(0x1E);
    }
  }
};

// What one kept row adds to its component's digest: its occurrence, its
// mark, and the record's fields as the file stores them when it is there.
void Count(Held& h, std::string_view rid, std::string_view mark, const engine::Record* record, bool cards) {
  Hasher hash;
  hash.Text(rid);
  // A record that is missing without a mark is hashed as if marked "H", while one that is there
  // with an empty mark hashes the empty text. A record's disappearance therefore shows in the
  // digest even where nothing marked it.
  hash.Text(record != nullptr ? mark : mark.empty() ? "H" : mark);
  if (!rid.empty()) h.series = true;
  if (record != nullptr) {
    for (const engine::Value& v : *record) hash.Value(v);
    // The first live record met gives the kind, so it depends on the order of the calls;
    // HeldOfEach has to correct for that. An empty field gives '\0', which the callers turn into a
    // space.
    if (h.live++ == 0 && !cards) h.kind = std::get<std::string>((*record)[kMeridian]).c_str()[0];
  } else if (mark == "D") {
    ++h.deleted;
  } else {
    ++h.housekept;
  }
  // Sums do not depend on order, so rows counted in the order of their records or of their keeping
  // give the same digest.
  h.Add(hash.a, hash.b);
}

const char* UsualIndex(Book book) { return book == Book::kCalendar ? "CalDate" : "AssocName"; }

}  // namespace

// Each sum takes 16 hex digits with its leading zeros, so the text is 32 long and Left can cut it
// in the middle.
std::string Held::Digest() const {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(sum1),
                static_cast<unsigned long long>(sum2));
  return text;
}

// `live` is 1 however many records there were: it tells that some are there, not their number. A
// digest of another length leaves both sums 0.
Held Held::Left(const std::string& digest) {
  Held h;
  h.live = 1;
  if (digest.size() == 32) {
    h.sum1 = std::strtoull(digest.substr(0, 16).c_str(), nullptr, 16);
    h.sum2 = std::strtoull(digest.substr(16).c_str(), nullptr, 16);
  }
  return h;
}

// Merges two walks that both rise by record id. With records 1, 2, 3 and 5 and kept rows for 2 and
// 5, records 1 and 3 come out as unkept. Both cursors only move forward, so the kept rows must be
// read in the order of their records.
PelmSide ReadPelmSide(engine::Isam& isam, Book book) {
  const BookChannels& c = ChannelsOf(book);
  const bool cards = book != Book::kCalendar;
  PelmSide side;
  engine::Record row, record;
  isam.SetIndex(c.data, "");
  isam.MoveFirst(c.data);
  // The records up to `id` that no kept row names.
  auto unkept_before = [&](engine::RecordId id) {
    for (; !isam.AtEnd(c.data) && isam.CurrentRecordId(c.data) < id; isam.MoveNext(c.data)) {
      side.unkept.push_back(isam.CurrentRecordId(c.data));
      char kind = ' ';
      // Cards have no kind, so their records need not be read here.
      if (!cards) {
        isam.RetrieveStored(c.data, record);
        kind = std::get<std::string>(record[kMeridian]).c_str()[0];
      }
      side.unkept_kinds.push_back(kind == '\0' ? ' ' : kind);
    }
  };
  isam.SetIndex(c.kept, "Record");
  for (isam.MoveFirst(c.kept); !isam.AtEnd(c.kept); isam.MoveNext(c.kept)) {
    isam.RetrieveStored(c.kept, row);
    const engine::RecordId id = std::get<std::int32_t>(row[0]);
    const engine::RecordId original = std::get<std::int32_t>(row[1]);
    unkept_before(id);
    const bool there = !isam.AtEnd(c.data) && isam.CurrentRecordId(c.data) == id;
    // The cursor on the records is not moved here: a record still there under this id is taken as
    // unkept by the next call of unkept_before.
    if (original == 0) continue;  // the mark of a record made in pelm, deleted before it was written anywhere
    if (there) {
      isam.RetrieveStored(c.data, record);
      // Steps past the record just read, which unkept_before would otherwise list as unkept.
      isam.MoveNext(c.data);
    }
    Held& h = side.held[original];
    Count(h, std::get<std::string>(row[2]), std::get<std::string>(row[3]), there ? &record : nullptr, cards);
    if (h.kind == '\0') h.kind = ' ';
  }
  // Takes the records after the last kept row, or the whole book where there are no kept rows.
  unkept_before(INT64_MAX);
  // The walk changed the index of a shared channel, so the book's usual one is set again.
  isam.SetIndex(c.data, UsualIndex(book));
  return side;
}

Held HeldOf(engine::Isam& isam, Book book, engine::RecordId original) {
  const BookChannels& c = ChannelsOf(book);
  const bool cards = book != Book::kCalendar;
  Held h;
  engine::Record record;
  auto count = [&](const std::string& rid, const std::string& mark, engine::RecordId id) {
    isam.MoveToRecord(c.data, id);
    const bool there = !isam.AtEnd(c.data);
    if (there) isam.RetrieveStored(c.data, record);
    // Trimmed because Text hashes every byte, padding too, and the digest has to equal the one the
    // walks make of the stored fields.
    Count(h, RTrim(rid), RTrim(mark), there ? &record : nullptr, cards);
  };
  if (cards) {
    exchange::CardOriginals originals(isam, book);
    for (const auto& r : originals.KeptOf(original)) count(r.kept.RID, r.kept.MARK, r.kept.RECORD);
  } else {
    exchange::EntryOriginals originals(isam, book);
    for (const auto& r : originals.KeptOf(original)) count(r.kept.RID, r.kept.MARK, r.kept.RECORD);
  }
  if (h.kind == '\0') h.kind = ' ';
  return h;
}

// A component without kept rows gets no entry in the result, so a caller must expect to find fewer
// than it asked for.
std::unordered_map<engine::RecordId, Held> HeldOfEach(engine::Isam& isam, Book book,
                                                      const std::unordered_set<engine::RecordId>& originals) {
  const BookChannels& c = ChannelsOf(book);
  const bool cards = book != Book::kCalendar;
  std::unordered_map<engine::RecordId, Held> held;
  // The kept row whose record gave each component its kind: HeldOf meets
  // the rows in the order they were kept, this walk in their records'.
  std::unordered_map<engine::RecordId, engine::RecordId> kind_row;
  engine::Record row, record;
  isam.SetIndex(c.data, "");
  isam.MoveFirst(c.data);
  isam.SetIndex(c.kept, "Record");
  for (isam.MoveFirst(c.kept); !isam.AtEnd(c.kept); isam.MoveNext(c.kept)) {
    isam.RetrieveStored(c.kept, row);
    const engine::RecordId original = std::get<std::int32_t>(row[1]);
    if (originals.count(original) == 0) continue;
    const engine::RecordId id = std::get<std::int32_t>(row[0]);
    while (!isam.AtEnd(c.data) && isam.CurrentRecordId(c.data) < id) isam.MoveNext(c.data);
    const bool there = !isam.AtEnd(c.data) && isam.CurrentRecordId(c.data) == id;
    if (there) isam.RetrieveStored(c.data, record);
    Held& h = held[original];
    // Remembered before Count, which may overwrite it with the kind of the record at hand.
    const char kind = h.kind;
    Count(h, std::get<std::string>(row[2]), std::get<std::string>(row[3]), there ? &record : nullptr, cards);
    if (there && !cards) {
      const engine::RecordId kept_row = isam.CurrentRecordId(c.kept);
      auto [first, fresh] = kind_row.try_emplace(original, kept_row);
      // The lowest kept row decides the kind, as in HeldOf. If kept row 7 names record 3 and kept
      // row 4 names record 9, record 3 is met first and gives its kind, then row 4 replaces it.
      if (!fresh && kept_row > first->second) {
        h.kind = kind;
      } else {
        first->second = kept_row;
        h.kind = std::get<std::string>(record[kMeridian]).c_str()[0];
      }
    }
  }
  for (auto& [original, h] : held) {
    if (h.kind == '\0') h.kind = ' ';
  }
  isam.SetIndex(c.data, UsualIndex(book));
  return held;
}

}  // namespace pelm::sync
