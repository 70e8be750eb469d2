// What pelm holds of the items of a folder, read in one walk of a book:
// for each kept component, the digest of its records (their fields as the
// file stores them, with the occurrence and what became of each) and how
// many are there, deleted or removed by housekeeping; and the records that
// no kept component holds (made in pelm and never written to a folder).
//
// The digest is what tells, at the next sync, that pelm changed an item
// since the last one without reading any file of the folder: the screens
// change a record, F10 marks it deleted, an --import updates it. It takes
// in the program's own moves too (a to-do carried to today); the sync
// tells those apart from a change when a digest differs, by the text the
// export would write.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/isam.h"
#include "model/record_identity.h"

namespace pelm::sync {

struct Held {
  std::uint64_t sum1 = 0, sum2 = 0;  // the digest, summed over the rows
  int live = 0;       // records there
  int deleted = 0;    // deleted with F10 (marked D)
  int housekept = 0;  // removed by housekeeping, or gone without a mark
  bool series = false;  // rows of occurrences (a RID)
  char kind = ' ';      // the kind (MERIDIAN) of its first record there; ' ' for a card
  std::string Digest() const;
  // What the walk would find of a component whose records are as they
  // were when their digest was `digest`: that digest, its records there.
  static Held Left(const std::string& digest);
  void Add(std::uint64_t h1, std::uint64_t h2) { sum1 += h1, sum2 += h2; }
};

struct PelmSide {
  std::unordered_map<engine::RecordId, Held> held;  // by kept component
  std::vector<engine::RecordId> unkept;             // records that no kept component holds
  std::vector<char> unkept_kinds;                   // their kinds
};

// The whole book, walked in record-id order beside its kept rows.
PelmSide ReadPelmSide(engine::Isam& isam, Book book);

// What pelm holds of the kept component `original` now, read from its kept
// rows alone: for an item the sync has just changed.
Held HeldOf(engine::Isam& isam, Book book, engine::RecordId original);

// The same of each of `originals`, read in one walk of the book's kept
// rows beside its records: for many components at once, where a lookup of
// each would cost more.
std::unordered_map<engine::RecordId, Held> HeldOfEach(engine::Isam& isam, Book book,
                                                      const std::unordered_set<engine::RecordId>& originals);

}  // namespace pelm::sync
