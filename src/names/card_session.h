// The name card session: the full-screen screen set in which the user
// finds, reads, changes, browses, deletes and adds the cards of table
// "Names" (channel 2), and from which F5 and ALT+F5 hand a card's name to
// the appointment session.
//
// Edit mode, one turn: the search prompt (FindCard) finds the card at or
// after a typed text in the current view, ShowCard shows it and asks for
// the letter of a line to change (EditCardLine). F8 and F9 step through the
// view, wrapping with a bell at either end; F10 deletes the card on the
// screen, ALT+F10 its archived copy too; F6 switches between the Full Name
// view (index "AssocName") and the Surname view ("Alpha"). Add mode runs
// the add screen (names/add_card.h) once per turn. F3 switches modes, F2
// starts over, F1 or Esc ends the session.
//
// The card on the screen (names/shown_card.h): after F6 at the line prompt
// the position is before the first card of the new view (the next F9 shows
// the first card, F8 the last) while the old card is still shown, and a
// line change (names/card_lines.h), F10 or ALT+F10 then still acts on the
// card on the screen. Nothing is ever written or deleted without a current
// card.
#pragma once

#include <string>

#include "names/shown_card.h"

namespace pelm {

// The session. `search`, when not empty, is used once, for the first
// search, instead of prompting. The caller has opened table "Names" and
// selected its view: "AssocName", or "Alpha" for a surname search; any
// other index is replaced by "AssocName". LastKey 3 on entry starts in add
// mode, anything else in edit mode. On return LastKey and DocumentFlag are
// 0 and CurrentName is empty; the index is the view the user left, and
// the screen is the caller's to redraw.
void NameSession(Context& ctx, std::string search);

// The search prompt at row 2, column 30. Leaves LastKey 0 with the table
// at the first card whose first key column is at or after the text (past
// the end when there is none), or the key that ended the prompt: 1, 2, 3,
// 8 or 9. F6 switches the view and ALT+H shows help "ROLO9"; both prompt
// again. Does nothing when LastKey holds a key 1-98 on entry.
void FindCard(Context& ctx, CardSessionState& st);

// Shows the card at the table's position and reads line letters at the
// line prompt until a key ends the card: LastKey 0 (Enter, or nothing
// found, with a bell), 1, 2, 3, 6, 8, 9, 10 or 113. Does nothing more than
// draw the key lines when LastKey is not 0 on entry.
void ShowCard(Context& ctx, CardSessionState& st);

// Switches "AssocName" and "Alpha" (any other index stays), puts the
// position before the first card of the new view and redraws the title.
void ToggleCardView(Context& ctx);

// Shows the surname part of the name on row 2 in light red.
void HighlightSurname(Context& ctx);

// Removes the archived copy of the card in the CardBuffer, whose record id
// was `card`: the copy that belongs to it (its own copy, else a copy of
// exactly its NAME that is no card's, archived_copies.h) is deleted with its
// row of CopyOf, retrieved into the CardBuffer first; the copies of other
// cards of that NAME stay. An archive without cards is deleted as a file.
// Channels 3 and 4 are closed on every way out.
void DeleteArchivedCopy(Context& ctx, engine::RecordId card);

}  // namespace pelm
