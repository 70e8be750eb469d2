// The UIDs of records made in pelm and the marks of removals.
#include "model/record_identity.h"

#include <cstdio>
#include <random>
#include <vector>

#include "model/text.h"
#include "store/schema.h"

namespace pelm {
namespace {

// The kept row of record `id` made current on the kept channel; false
// without one.
bool SeekKept(engine::Isam& isam, int kept, engine::RecordId id) {
  // The cast below would narrow an id outside the 32-bit RECORD field, and the seek could then hit
  // another record's row, so such an id counts as not found. The seek uses whatever index the kept
  // channel has current, which must be "Record"; Forget sets that again after its own search by
  // "Original".
  if (id <= 0 || id > INT32_MAX) return false;
  isam.SeekEqual(kept, {static_cast<std::int32_t>(id)});
  return !isam.AtEnd(kept);
}

// Searches by the "Record" index and then selects "Uid" again, because CarryIdentity seeks this
// channel by UID without choosing an index first. The result is taken before the index changes
// back, since the position belongs to the "Record" search.
bool HasUid(engine::Isam& isam, int uids, engine::RecordId id) {
  if (!isam.IsOpen(uids) || id <= 0 || id > INT32_MAX) return false;
  isam.SetIndex(uids, "Record");
  isam.SeekEqual(uids, {static_cast<std::int32_t>(id)});
  const bool found = !isam.AtEnd(uids);
  isam.SetIndex(uids, "Uid");
  return found;
}

// Sets the mark of the current kept row.
template <class Kept>
void Mark(engine::Isam& isam, int kept, Removal how) {
  // The row is read whole before its mark is set, so that the update writes the other fields back
  // as they were.
  Kept row;
  store::Retrieve(isam, kept, row);
  row.MARK = std::string(1, static_cast<char>(how));
  store::Update(isam, kept, row);
}

template <class Kept>
void InsertMark(engine::Isam& isam, int kept, engine::RecordId id, Removal how) {
  Kept row;
  row.RECORD = static_cast<std::int32_t>(id);
  row.MARK = std::string(1, static_cast<char>(how));
  store::Insert(isam, kept, row);
}

}  // namespace

const BookChannels& ChannelsOf(Book book) {
  static const BookChannels calendar{store::kTimeChannel, store::kTimeUidChannel, store::kTimeOriginalChannel,
                                     store::kTimeKeptChannel};
  static const BookChannels cards{store::kNamesChannel, store::kNamesUidChannel, store::kNamesOriginalChannel,
                                  store::kNamesKeptChannel};
  static const BookChannels archive{store::kArchiveChannel, store::kArchiveUidChannel,
                                    store::kArchiveOriginalChannel, store::kArchiveKeptChannel};
  switch (book) {
    case Book::kCalendar: return calendar;
    case Book::kCards: return cards;
    case Book::kArchive: break;
  }
  return archive;
}

std::string NewUid() {
  static std::random_device device;
  unsigned char bytes[16];
  // Four draws of 32 bits fill the 16 bytes, low byte first: a draw of 0x11223344 gives 44 33 22
  // 11.
  for (int i = 0; i < 16; i += 4) {
    const unsigned int r = device();
    for (int k = 0; k < 4; ++k) bytes[i + k] = static_cast<unsigned char>(r >> (8 * k));
  }
  // The low four bits stay random under the fixed digit: 0xAB becomes 0x4B. In byte 8 the low six
  // stay, so 0xFF becomes 0xBF.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  // 32 digits, 4 hyphens and the closing null.
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

// Does not look for a UID the record already has, so it is to be called once, when the record is
// stored.
void GiveUid(engine::Isam& isam, Book book, engine::RecordId id) {
  const BookChannels& c = ChannelsOf(book);
  if (!isam.IsOpen(c.uids) || id <= 0 || id > INT32_MAX) return;
  store::ExchangeUidRecord row;
  row.UID = Pad(NewUid(), store::kUidWidth);
  row.RECORD = static_cast<std::int32_t>(id);
  store::Insert(isam, c.uids, row);
}

void NoteRemoval(engine::Isam& isam, Book book, engine::RecordId id, Removal how) {
  const BookChannels& c = ChannelsOf(book);
  if (!isam.IsOpen(c.kept)) return;
  const bool cards = book != Book::kCalendar;
  // A kept row takes the mark in place, over an earlier one. A record known by its UID alone gets
  // a row inserted; a second call then finds that row here and changes its mark instead of adding
  // another.
  if (SeekKept(isam, c.kept, id)) {
    if (cards) {
      Mark<store::KeptCardRecord>(isam, c.kept, how);
    } else {
      Mark<store::KeptEntryRecord>(isam, c.kept, how);
    }
  } else if (HasUid(isam, c.uids, id)) {
    // A record made in pelm: a kept row of its mark alone.
    if (cards) {
      InsertMark<store::KeptCardRecord>(isam, c.kept, id, how);
    } else {
      InsertMark<store::KeptEntryRecord>(isam, c.kept, id, how);
    }
  }
}

// A record known by its UID alone has no kept row, so this walk does not reach it; NoteRemoval is
// what marks those.
void NoteVanished(engine::Isam& isam, Book book, Removal how) {
  const BookChannels& c = ChannelsOf(book);
  if (!isam.IsOpen(c.kept)) return;
  const bool cards = book != Book::kCalendar;
  store::KeptEntryRecord entry;
  store::KeptCardRecord card;
  for (isam.MoveFirst(c.kept); !isam.AtEnd(c.kept); isam.MoveNext(c.kept)) {
    std::int32_t record;
    std::string mark;
    if (cards) {
      store::Retrieve(isam, c.kept, card);
      record = card.RECORD;
      mark = card.MARK;
    } else {
      store::Retrieve(isam, c.kept, entry);
      record = entry.RECORD;
      mark = entry.MARK;
    }
    // The first mark stands: a record marked D stays D when a housekeeping pass with H comes
    // later.
    if (!IsBlank(mark)) continue;
    isam.MoveToRecord(c.data, record);
    if (!isam.AtEnd(c.data)) continue;
    if (cards) {
      card.MARK = std::string(1, static_cast<char>(how));
      store::Update(isam, c.kept, card);
    } else {
      entry.MARK = std::string(1, static_cast<char>(how));
      store::Update(isam, c.kept, entry);
    }
  }
}

namespace {

// The data channel is not tested here; the callers need it open only where they look up records in
// it.
bool Open(engine::Isam& isam, const BookChannels& c) {
  return isam.IsOpen(c.uids) && isam.IsOpen(c.originals) && isam.IsOpen(c.kept);
}

// The UID rows of record `id`, in the order kept.
std::vector<store::ExchangeUidRecord> UidRows(engine::Isam& isam, int uids, engine::RecordId id) {
  std::vector<store::ExchangeUidRecord> rows;
  isam.SetIndex(uids, "Record");
  store::ExchangeUidRecord row;
  for (isam.SeekEqual(uids, {static_cast<std::int32_t>(id)}); !isam.AtEnd(uids); isam.MoveNext(uids)) {
    store::Retrieve(isam, uids, row);
    // Stepping on in "Record" order can run into the rows of the next record, which ends the list.
    if (row.RECORD != id) break;
    rows.push_back(row);
  }
  isam.SetIndex(uids, "Uid");
  return rows;
}

// Deletes the UID rows and the kept row of record `id`, and the kept
// component when no other record is made from it.
void Forget(engine::Isam& isam, const BookChannels& c, engine::RecordId id) {
  isam.SetIndex(c.uids, "Record");
  // The loop has no step of its own: it counts on Delete leaving the channel at the row that
  // follows.
  for (isam.SeekEqual(c.uids, {static_cast<std::int32_t>(id)}); !isam.AtEnd(c.uids);) {
    store::ExchangeUidRecord row;
    store::Retrieve(isam, c.uids, row);
    if (row.RECORD != id) break;
    isam.Delete(c.uids);
  }
  isam.SetIndex(c.uids, "Uid");
  if (!SeekKept(isam, c.kept, id)) return;
  store::KeptCardRecord kept;
  store::Retrieve(isam, c.kept, kept);
  // The row goes before the search by "Original", or it would find itself there and the component
  // would always look shared. ORIGINAL was read above because it is needed after the row is gone;
  // 0 means there is no component.
  isam.Delete(c.kept);
  if (kept.ORIGINAL == 0) return;
  isam.SetIndex(c.kept, "Original");
  isam.SeekEqual(c.kept, {kept.ORIGINAL});
  const bool shared = !isam.AtEnd(c.kept);
  // SeekKept relies on this index, so it is set again before either way out.
  isam.SetIndex(c.kept, "Record");
  if (shared) return;
  isam.MoveToRecord(c.originals, kept.ORIGINAL);
  if (!isam.AtEnd(c.originals)) isam.Delete(c.originals);
}

}  // namespace

bool HasIdentity(engine::Isam& isam, Book book, engine::RecordId id) {
  const BookChannels& c = ChannelsOf(book);
  if (!Open(isam, c)) return false;
  return HasUid(isam, c.uids, id) || SeekKept(isam, c.kept, id);
}

void ForgetIdentity(engine::Isam& isam, Book book, engine::RecordId id) {
  const BookChannels& c = ChannelsOf(book);
  if (!Open(isam, c) || id <= 0 || id > INT32_MAX) return;
  Forget(isam, c, id);
}

void CarryIdentity(engine::Isam& isam, Book from_book, engine::RecordId from, Book into, engine::RecordId to) {
  const BookChannels& src = ChannelsOf(from_book);
  const BookChannels& dst = ChannelsOf(into);
  if (!Open(isam, src) || !Open(isam, dst) || from <= 0 || from > INT32_MAX || to <= 0 || to > INT32_MAX) return;
  // What the source knows is read into memory before anything is deleted or inserted in the
  // destination.
  const std::vector<store::ExchangeUidRecord> uids = UidRows(isam, src.uids, from);
  store::KeptCardRecord kept;
  const bool has_kept = SeekKept(isam, src.kept, from);
  if (has_kept) store::Retrieve(isam, src.kept, kept);
  // This return must come before Forget, so that an unknown source does not wipe what `to` already
  // has.
  if (uids.empty() && !has_kept) return;

  // The data channel of `into` is looked at for records gone, and put back.
  const engine::RecordId at = isam.CurrentRecordId(dst.data);
  Forget(isam, dst, to);
  // The rows of the same UID that name a record gone from `into`.
  for (const store::ExchangeUidRecord& u : uids) {
    // The ids are collected first and forgotten afterwards, because Forget changes the index and
    // position of the channel this walk runs on.
    std::vector<engine::RecordId> gone;
    store::ExchangeUidRecord row;
    for (isam.SeekEqual(dst.uids, {u.UID}); !isam.AtEnd(dst.uids); isam.MoveNext(dst.uids)) {
      store::Retrieve(isam, dst.uids, row);
      if (row.UID != u.UID) break;
      if (row.RECORD != 0) gone.push_back(row.RECORD);
    }
    for (engine::RecordId id : gone) {
      isam.MoveToRecord(dst.data, id);
      // A record that still exists keeps its rows, even with the same UID. An id listed twice does
      // no harm: the second Forget finds nothing.
      if (isam.AtEnd(dst.data)) Forget(isam, dst, id);
    }
  }
  // The lookups above moved the data channel. ArchivedCopies depends on this return, as it asks
  // for the current copy right after the call.
  if (at != 0) isam.MoveToRecord(dst.data, at);
  for (store::ExchangeUidRecord u : uids) {
    u.RECORD = static_cast<std::int32_t>(to);
    store::Insert(isam, dst.uids, u);
  }
  if (!has_kept) return;
  if (kept.ORIGINAL != 0) {
    isam.MoveToRecord(src.originals, kept.ORIGINAL);
    // With the component's row missing, the kept row is still carried, but with 0 so that it
    // points at no row of the destination.
    if (isam.AtEnd(src.originals)) {
      kept.ORIGINAL = 0;
    } else {
      store::ExchangeOriginalRecord original;
      store::Retrieve(isam, src.originals, original);
      // Record ids belong to one table, so the copied component gets a new one: 12 in the source
      // may be 3 here, and ORIGINAL must follow it.
      store::Insert(isam, dst.originals, original);
      kept.ORIGINAL = static_cast<std::int32_t>(isam.CurrentRecordId(dst.originals));
    }
  }
  // The rest of the row goes along unchanged, including a MARK already set on the source.
  kept.RECORD = static_cast<std::int32_t>(to);
  store::Insert(isam, dst.kept, kept);
}

}  // namespace pelm
