// The archive's copies of cards and the card each one is a copy of: table
// "Names" of Archive.MDB on channel 3 and its table "CopyOf" on channel 4,
// both open (store::OpenArchive).
//
// A copy belongs to a card when CopyOf names the card's record id for it
// and it has exactly the card's NAME. A copy that CopyOf does not name
// (archived by an earlier version, or added by another program) belongs,
// as before, to any card of exactly its NAME. The NAME keeps a card from
// taking over the copy of another card that once had its record id in
// another Names.MDB (a file made anew gives the numbers again from 1).
//
// The rows of CopyOf are read into memory once, when the object is made,
// and kept in step with what it writes: the walks over the archive ask
// about every copy, and the archive is a file of one user's old cards. Only
// this object writes the rows while it lives.
#pragma once

#include <string_view>
#include <unordered_map>

#include "engine/isam.h"
#include "store/records.h"

namespace pelm {

class ArchivedCopies {
 public:
  explicit ArchivedCopies(engine::Isam& isam);

  // Makes current on channel 3 the copy that belongs to the card of record
  // id `card` and NAME `name`: the card's own copy, else the first copy of
  // that NAME that is no card's. False when there is none; the position of
  // channel 3 is then undefined.
  bool SeekCopyOf(engine::RecordId card, std::string_view name);

  // The record id of the card the current copy is a copy of; 0 when
  // CopyOf names none.
  engine::RecordId CardOf() const;

  // Stores `card` as a new copy, of the card of record id `id`, with what
  // the exchange knows of that card (model/record_identity.h); the copy
  // is current afterwards.
  void Add(const store::NameRecord& card, engine::RecordId id);
  // Writes `card` over the current copy, which is then the copy of `id`.
  void Replace(const store::NameRecord& card, engine::RecordId id);
  // Makes the current copy the copy of the card of record id `id`.
  void Pair(engine::RecordId id);
  // Deletes the current copy, its row of CopyOf and what the exchange
  // knew of it.
  void Delete();

 private:
  struct Row {
    engine::RecordId card;  // CARD
    engine::RecordId row;   // the record id of the row in CopyOf
  };
  void Forget(engine::RecordId copy, engine::RecordId card);

  engine::Isam& isam_;
  std::unordered_map<engine::RecordId, Row> by_copy_;
  std::unordered_multimap<engine::RecordId, engine::RecordId> by_card_;  // card -> its copies
  store::NameRecord copy_;
  store::CopyOfRecord row_;
};

}  // namespace pelm
