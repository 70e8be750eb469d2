// Delete, archive and retrieve the name cards of a group range: the
// Utilities menu's "Delete Names", "Archive Names" and "Retrieve Archived
// Names". Archiving copies cards of table "Names" (Names.MDB, channel 2)
// into the archive (Archive.MDB, channel 3) and retrieving copies them
// back; neither removes what it copied. The archive knows which card each
// copy is a copy of (its table "CopyOf", archived_copies.h), so that two
// cards of one NAME keep a copy each; a copy archived by an earlier
// version is matched by NAME alone. NAMEs compare exactly as stored: "John
// Smith" and "JOHN SMITH" are two names, although index "AssocName", like
// every key of the engine, compares without regard to the case of letters
// (SeekExactName).
//
// Each walk examines every card of its table exactly once, looks at the
// keyboard without waiting before each card (Esc ends the walk) and blinks
// "Working . . ." as it goes. The archive is open only while a walk uses
// it: channels 3 and 4 are closed on every way out, failures included.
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
// written over the copy that belongs to it (its own copy, else a copy of
// its NAME that is no card's; not counted), and otherwise stored as a new
// copy of it (counted). An Esc seen before a card stops the walk after
// that card. Creates Archive.MDB when there is none.
std::int64_t ArchiveGroupRange(Context& ctx, const std::string& first, const std::string& last);

// Every archived card in "AssocName" order: a copy in range is inserted
// into table "Names" (counted) unless the card it is a copy of is there
// still, under the copy's NAME; the new card is the one the copy is a copy
// of from then on. A copy of no card (archived by an earlier version) is
// inserted when no card of table "Names" has its NAME, and is then the new
// card's copy too. An Esc seen before a card stops the walk with that card
// untouched. Without an Archive.MDB there is nothing to retrieve and no
// file is made.
std::int64_t RetrieveGroupRange(Context& ctx, const std::string& first, const std::string& last);

}  // namespace pelm
