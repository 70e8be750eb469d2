// Delete, archive and retrieve the name cards of a group range: the
// Utilities menu's "Delete Names", "Archive Names" and "Retrieve Archived
// Names". Archiving copies cards of table "Names" (Names.MDB, channel 2)
// into the archive (Archive.MDB, channel 3) and retrieving copies them
// back; neither removes what it copied. Cards are matched between the two
// files by NAME alone, exactly as stored: "John Smith" and "JOHN SMITH" are
// two cards, although index "AssocName", like every key of the engine,
// compares without regard to the case of letters (SeekExactName).
//
// Each walk examines every card of its table exactly once, looks at the
// keyboard without waiting before each card (Esc ends the walk) and blinks
// "Working . . ." as it goes. The archive is open only while a walk uses
// it: channel 3 is closed on every way out, failures included.
#pragma once

#include <cstdint>
#include <string>

#include "shell/context.h"

namespace pelm {

// The Utilities menu entries. Each asks for the range in the "Select
// Items" box (Esc there changes nothing), runs its walk, shows the count
// and waits for Esc, then clears the box; "AssocName" is the index of
// table "Names" when they return. A failure of a database shows a message
// in the box instead of the count. LastKey and MenuChoice are left as they
// were.
void DeleteNamesByGroup(Context& ctx);
void ArchiveNames(Context& ctx);
void RetrieveNames(Context& ctx);

// The walks, over the range first..last of SelectItems, through the
// CardBuffer. Each returns its count.

// Index "Grouping", from the first card: a card in range is deleted. An
// Esc seen before a card stops the walk with that card untouched.
std::int64_t DeleteGroupRange(Context& ctx, const std::string& first, const std::string& last);

// Every card of table "Names" in "AssocName" order: a card in range is
// inserted into the archive when no archived card has its NAME (counted),
// and otherwise written over the first archived card that has it (not
// counted). An Esc seen before a card stops the walk after that card.
// Creates Archive.MDB when there is none.
std::int64_t ArchiveGroupRange(Context& ctx, const std::string& first, const std::string& last);

// Every archived card in "AssocName" order: a card in range whose NAME no
// card of table "Names" has is inserted there (counted); the others are
// left alone. An Esc seen before a card stops the walk with that card
// untouched. Without an Archive.MDB there is nothing to retrieve and no
// file is made.
std::int64_t RetrieveGroupRange(Context& ctx, const std::string& first, const std::string& last);

}  // namespace pelm
