// Which entry or card is which to the programs pelm exchanges with, kept
// with the records in the exchange's tables (store/schema.h), and how a
// record went when it went: the two things that every part of the program
// that makes or removes records must leave behind, so that an export, an
// import and a sync (formats/) can tell a record made in pelm from one
// another program gave, and a deletion from housekeeping.
//
// UIDs. A record made in pelm is given its UID when it is stored: a random
// one (RFC 4122, version 4), kept in "ExchangeUid" in the same transaction
// as the record, so that it never changes (a rebuilt or packed file, a card
// archived and retrieved keep it) and two copies of a data directory never
// give the same UID to two new records. It is made there and not at the
// first export, because an export only reads: it runs beside the screens and
// on files it may not write, and a UID it made up could not be kept. A
// record stored by another program, or by an earlier pelm, has none kept:
// an export gives it the one earlier exports gave it (formats/uid_map.h).
//
// Removals. A record deleted on its own (F10 in the appointment or card
// session) is deleted: an export to come leaves it out where the other
// program shows it (an EXDATE for one occurrence of a repeating event), and
// a newer version of it in a file brings it back. A record removed by
// housekeeping (Delete Appointments, Delete Names by Group) is removed from
// pelm only: the other programs keep it, and the same component imported
// again does not bring it back. The routines that delete mark which it was
// in "ExchangeKept" (MARK D or H); a record that is gone without a mark -
// removed by another program, or by an earlier pelm - counts as removed by
// housekeeping, which never takes anything from another program.
//
// Every routine does nothing where the exchange's tables are not open (a
// screen's test, say); pelm keeps them open while it runs.
#pragma once

#include <string>

#include "engine/isam.h"

namespace pelm {

// The files whose records the exchange knows, and the channels of their
// tables (store/schema.h): the archive keeps what it knows of the cards it
// holds, so that a retrieved card is the card it was to other programs.
enum class Book { kCalendar, kCards, kArchive };
struct BookChannels {
  int data;       // "Time" or "Names"
  int uids;       // "ExchangeUid"
  int originals;  // "ExchangeOriginal"
  int kept;       // "ExchangeKept"
};
const BookChannels& ChannelsOf(Book book);

// A new random UID: 32 hexadecimal digits in the 8-4-4-4-12 form.
std::string NewUid();

// Gives the record `id` of `book`, just made in pelm, a new UID. The data
// channel keeps its position.
void GiveUid(engine::Isam& isam, Book book, engine::RecordId id);

enum class Removal : char { kDeleted = 'D', kHousekeeping = 'H' };

// Notes how the record `id` of `book` is removed, before or after it goes:
// a record the exchange knows (one with a UID kept, or made from a kept
// component) gets its mark; any other is of no concern to it. Moves no
// channel but the exchange's.
void NoteRemoval(engine::Isam& isam, Book book, engine::RecordId id, Removal how);

// Marks `how` on every record made from a kept component that is gone and
// has no mark yet: after a bulk removal that the engine did in a few
// statements (the range of Delete Appointments). Walks the kept records,
// not the data table. Leaves the data channel off its records.
void NoteVanished(engine::Isam& isam, Book book, Removal how);

// Gives the record `to` of book `into` what the exchange knows of the
// record `from` of book `from_book` (both books of cards): its UID, its
// kept component and the card as it was stored from it. What `into` held
// for `to` before goes; so do the rows of the same UID there whose record
// is gone (the card that was archived, removed since). A record of which
// nothing is known gives nothing, and `to` keeps what it has. Moves no
// channel but the exchange's.
void CarryIdentity(engine::Isam& isam, Book from_book, engine::RecordId from, Book into, engine::RecordId to);

// Whether the exchange knows the record `id` of `book`: a UID kept for it,
// or a component it was made from.
bool HasIdentity(engine::Isam& isam, Book book, engine::RecordId id);

// Forgets what the exchange knows of the record `id` of `book` (an archived
// copy deleted with its card).
void ForgetIdentity(engine::Isam& isam, Book book, engine::RecordId id);

}  // namespace pelm
