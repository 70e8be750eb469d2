// Changing one line of the card on the screen of the name card session.
#pragma once

#include "names/shown_card.h"

namespace pelm {

// Changes line n (1-17) of the card on the screen and rewrites the card in
// table "Names". Ends with LastKey 0, or with the key that ended the entry
// without changing the card (1, 2, 3, 6, 8, 9, 10, 113).
void EditCardLine(Context& ctx, CardSessionState& st, int n);

}  // namespace pelm
