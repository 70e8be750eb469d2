// The card on the screen of the name card session: the state that the
// session and the change of one line (names/card_lines.h) share.
//
// ShowCard remembers the record it retrieved, and every change and deletion
// is made on that record, made current again when the position has moved
// away from it (after F6 the position is before the first card of the new
// view while the old card is still shown).
#pragma once

#include <string>

#include "engine/isam.h"
#include "shell/context.h"

namespace pelm {

struct CardSessionState {
  std::string search;          // the text passed to the session
  bool search_pending = false;  // not yet used for the first search
  engine::RecordId shown = 0;  // the card on the screen; 0 for none
};

// Makes the card on the screen current again (it may be elsewhere after
// F6); false when no card is on the screen or it is gone.
bool ReachShownCard(Context& ctx, const CardSessionState& st);

}  // namespace pelm
