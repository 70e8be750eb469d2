// The archive's copies and the cards they are copies of.
#include "names/archived_copies.h"

#include <cstdint>
#include <string>

#include "names/name_rules.h"
#include "shell/text.h"
#include "store/schema.h"

namespace pelm {
namespace {

constexpr int kCopies = store::kArchiveChannel;
constexpr int kRows = store::kCopyOfChannel;

engine::Value IdValue(engine::RecordId id) { return engine::Value(static_cast<std::int32_t>(id)); }

}  // namespace

bool ArchivedCopies::SeekRowOf(engine::RecordId copy) {
  isam_.SetIndex(kRows, "Copy");
  isam_.SeekEqual(kRows, {IdValue(copy)});
  return !isam_.AtEnd(kRows);
}

bool ArchivedCopies::SeekCopyOf(engine::RecordId card, std::string_view name) {
  const std::string wanted = RTrim(name);
  isam_.SetIndex(kRows, "Card");
  for (isam_.SeekEqual(kRows, {IdValue(card)}); !isam_.AtEnd(kRows); isam_.MoveNext(kRows)) {
    store::Retrieve(isam_, kRows, row_);
    if (row_.CARD != card) break;
    isam_.MoveToRecord(kCopies, row_.COPY);
    if (isam_.AtEnd(kCopies)) continue;  // a copy removed by another program
    store::Retrieve(isam_, kCopies, copy_);
    if (RTrim(copy_.NAME) == wanted) return true;
  }
  return SeekExactName(isam_, kCopies, name, [&] { return !SeekRowOf(isam_.CurrentRecordId(kCopies)); });
}

engine::RecordId ArchivedCopies::CardOf() {
  if (!SeekRowOf(isam_.CurrentRecordId(kCopies))) return 0;
  store::Retrieve(isam_, kRows, row_);
  return row_.CARD;
}

void ArchivedCopies::Add(const store::NameRecord& card, engine::RecordId id) {
  store::Insert(isam_, kCopies, card);
  row_.COPY = static_cast<std::int32_t>(isam_.CurrentRecordId(kCopies));
  row_.CARD = static_cast<std::int32_t>(id);
  store::Insert(isam_, kRows, row_);
}

void ArchivedCopies::Replace(const store::NameRecord& card, engine::RecordId id) {
  store::Update(isam_, kCopies, card);
  Pair(id);
}

void ArchivedCopies::Pair(engine::RecordId id) {
  const engine::RecordId copy = isam_.CurrentRecordId(kCopies);
  if (SeekRowOf(copy)) {
    store::Retrieve(isam_, kRows, row_);
    if (row_.CARD == id) return;
    row_.CARD = static_cast<std::int32_t>(id);
    store::Update(isam_, kRows, row_);
    return;
  }
  row_.COPY = static_cast<std::int32_t>(copy);
  row_.CARD = static_cast<std::int32_t>(id);
  store::Insert(isam_, kRows, row_);
}

void ArchivedCopies::Delete() {
  if (SeekRowOf(isam_.CurrentRecordId(kCopies))) isam_.Delete(kRows);
  isam_.Delete(kCopies);
}

}  // namespace pelm
