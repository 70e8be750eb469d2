// The archive's copies and the cards they are copies of.
#include "names/archived_copies.h"

#include <cstdint>
#include <string>

#include "model/card_rules.h"
#include "model/record_identity.h"
#include "model/text.h"
#include "store/schema.h"

namespace pelm {
namespace {

constexpr int kCopies = store::kArchiveChannel;
constexpr int kRows = store::kCopyOfChannel;

}  // namespace

// Reads the pairs once into two maps, by copy and by card; Pair and Delete then keep maps and
// table in step. The first row for a copy wins in both maps.
ArchivedCopies::ArchivedCopies(engine::Isam& isam) : isam_(isam) {
  for (isam_.MoveFirst(kRows); !isam_.AtEnd(kRows); isam_.MoveNext(kRows)) {
    store::Retrieve(isam_, kRows, row_);
    // A second row for one copy (written by another program) is passed over.
    if (by_copy_.emplace(row_.COPY, Row{row_.CARD, isam_.CurrentRecordId(kRows)}).second) {
      by_card_.emplace(row_.CARD, row_.COPY);
    }
  }
}

// Tries the copies paired with this card first, then a copy of that name paired with no card, so
// that a namesake's copy is not taken. With card 5 paired to copies ADAMS and BAKER, a search for
// BAKER passes the first. The copy found stays current for CardOf, Replace and Delete.
bool ArchivedCopies::SeekCopyOf(engine::RecordId card, std::string_view name) {
  const std::string wanted = RTrim(name);
  const auto [first, last] = by_card_.equal_range(card);
  for (auto it = first; it != last; ++it) {
    isam_.MoveToRecord(kCopies, it->second);
    if (isam_.AtEnd(kCopies)) continue;  // a copy removed by another program
    store::Retrieve(isam_, kCopies, copy_);
    if (RTrim(copy_.NAME) == wanted) return true;
  }
  return SeekExactName(isam_, kCopies, name, [&] { return by_copy_.count(isam_.CurrentRecordId(kCopies)) == 0; });
}

engine::RecordId ArchivedCopies::CardOf() const {
  const auto it = by_copy_.find(isam_.CurrentRecordId(kCopies));
  return it == by_copy_.end() ? 0 : it->second.card;
}

void ArchivedCopies::Add(const store::NameRecord& card, engine::RecordId id) {
  store::Insert(isam_, kCopies, card);
  // CarryIdentity looks up records on the copies channel and puts it back, so Pair still finds the
  // new copy current.
  CarryIdentity(isam_, Book::kCards, id, Book::kArchive, isam_.CurrentRecordId(kCopies));
  Pair(id);
}

void ArchivedCopies::Replace(const store::NameRecord& card, engine::RecordId id) {
  store::Update(isam_, kCopies, card);
  CarryIdentity(isam_, Book::kCards, id, Book::kArchive, isam_.CurrentRecordId(kCopies));
  Pair(id);
}

void ArchivedCopies::Pair(engine::RecordId id) {
  const engine::RecordId copy = isam_.CurrentRecordId(kCopies);
  row_.COPY = static_cast<std::int32_t>(copy);
  row_.CARD = static_cast<std::int32_t>(id);
  const auto it = by_copy_.find(copy);
  if (it == by_copy_.end()) {
    store::Insert(isam_, kRows, row_);
    by_copy_.emplace(copy, Row{id, isam_.CurrentRecordId(kRows)});
  } else {
    if (it->second.card == id) return;
    isam_.MoveToRecord(kRows, it->second.row);
    store::Update(isam_, kRows, row_);
    // The old pair is dropped while the entry still names the old card. When copy 8 passes from
    // card 5 to 7, its row is updated in place, (5, 8) goes and (7, 8) is added below.
    Forget(copy, it->second.card);
    it->second.card = id;
  }
  by_card_.emplace(id, copy);
}

void ArchivedCopies::Delete() {
  const engine::RecordId copy = isam_.CurrentRecordId(kCopies);
  const auto it = by_copy_.find(copy);
  if (it != by_copy_.end()) {
    isam_.MoveToRecord(kRows, it->second.row);
    if (!isam_.AtEnd(kRows)) isam_.Delete(kRows);
    Forget(copy, it->second.card);
    by_copy_.erase(it);
  }
  // This leaves the copies channel where it is, so the delete after it still hits the same copy.
  ForgetIdentity(isam_, Book::kArchive, copy);
  isam_.Delete(kCopies);
}

void ArchivedCopies::Forget(engine::RecordId copy, engine::RecordId card) {
  const auto [first, last] = by_card_.equal_range(card);
  for (auto it = first; it != last; ++it) {
    if (it->second == copy) {
      // A card may have several copies, so one pair is erased, not the whole key; the erased
      // iterator must not be stepped, hence the return.
      by_card_.erase(it);
      return;
    }
  }
}

}  // namespace pelm
