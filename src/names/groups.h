// The 52 name groups: the "Review Groups" window in which the user pages
// through the group descriptions and edits one, keeping table "Group" of
// Manager.MDB (channel 6, index "Grouper") and ctx.GroupTable in step.
// GroupDescription (model/card_rules.h) reads the in-memory copy.
#pragma once

#include "shell/context.h"

namespace pelm {

// The window over rows 3-16, columns 40-80: nine groups at a time, paged
// with Home, Up, Down, PgUp, PgDn and End; F3 edits a description; F1 or
// Esc closes it and restores the screen beneath, with the colours set to
// (14, 1). Leaves LastKey at 0 after an edit, unchanged otherwise; the
// caller resumes the field it was reading.
void ReviewGroups(Context& ctx);

// F3 inside the window: asks for a group letter at row 14, column 72 (Esc
// gives up), then reads the new description at row 15, column 41. Ended by
// a key with which the editor hands the text back (Enter, F4, F7, Up, Down,
// ALT+G, ALT+H) it is written to the group's record and its GroupTable
// element together; any other key leaves it as it was. LastKey is 0 on
// return.
void EditGroup(Context& ctx);

}  // namespace pelm
