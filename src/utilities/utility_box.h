// The frame the name utilities share inside the "Select Items" box (rows
// 8-19, columns 40-80) once a group range is chosen: the blinking
// "Working . . ." of a long walk, the result line, the wait for Esc, the
// message of a failure, and the clearing of the box.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/error.h"
#include "shell/context.h"

namespace pelm {

// The blink, for the `read`-th card read: "Working . . ." at row 14,
// column 42 when `read` is 2 or more and a multiple of 50, else 35 blanks
// there when it is a multiple of 30; in the current colours, and shown on
// the display at once.
void ShowProgress(Context& ctx, std::int64_t read);

// "ESC to ABORT" at row 18, column 42 in 1 on 15, after blanking rows 17
// and 18 from column 42 in 9 on 15: the walks that look at the keyboard.
void ShowAbortLine(Context& ctx);

// In 4 on 15 the blink is blanked and `result` printed at row 15, column
// 46; then "ESC to return to UTILITY menu" at row 18, column 42 in 9 on 15,
// and the keyboard is read until Esc comes (other keys are ignored).
void ShowResult(Context& ctx, std::string_view result);

// A failure of a file or of the database while a utility worked: the box
// says what could not be done and why, with a beep, and waits for Esc as
// ShowResult does.
void ShowUtilityFailure(Context& ctx, const platform::ProgramError& failure);

// Rows 8-19, columns 40-80 blanked in 14 on 1.
void ClearUtilityBox(Context& ctx);

}  // namespace pelm
