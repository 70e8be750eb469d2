// Help boxes from table "Messages", and the inline messages of the forms.
#pragma once

#include <string_view>

#include "shell/context.h"

namespace pelm {

// Shows the help box for `key` centred on the screen, waits for a key and
// restores the screen beneath; leaves the colours at (14, 1). A key missing
// from "Messages" shows a small box saying that no help is available.
void ShowHelp(Context& ctx, std::string_view key);

// "Invalid Date Format" at (row, col) in (4, 15), a bell, colours left at
// (9, 15).
void ShowDateError(Context& ctx, int row, int col);

// The inline validation messages of the appointment form: each is printed
// at row 19 in the current colours at its own column, with one bell.
enum class FieldMessage { kInvalidDate, kInvalidLead, kInvalidPerm, kInvalidTime };
void ShowFieldMessage(Context& ctx, FieldMessage message);

}  // namespace pelm
