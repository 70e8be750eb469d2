// The card rules (model/card_rules.h) where the card screens meet them:
// the typed name cleaned into the CardBuffer, the readers of a phone
// number and a zip code with their messages, the description of a group
// letter from the context's table, the no-name message, and the clearing
// and commit of the CardBuffer. They draw in the caller's colours.
#pragma once

#include <string>
#include <string_view>

#include "model/card_rules.h"
#include "shell/context.h"

namespace pelm {

// Acts only when LastKey is 0 (Enter) or 7 (F7); otherwise returns an empty
// text and changes nothing. Stores CleanNameText(text) into NAME (blank
// padded to 35) and returns it.
std::string CleanName(Context& ctx, std::string_view text);

// The width of a phone entry: that of the display form, so that
// "(312) 555-1234" and "312.555.1234" fit.
inline constexpr int kPhoneEntryWidth = kPhoneDisplayWidth;

// Reads one phone number with EditField at (row, col), kPhoneEntryWidth
// characters, starting from `initial` (normally empty: the stored number is
// not offered for editing; it stays visible behind the typing). Returns at
// once with an empty text when LastKey is not 0.
//   F4        16 blanks, LastKey 4: the caller erases the number.
//   ALT+H     an empty text, LastKey 35: the caller shows the help.
//   otherwise what PhoneEntry takes of the entry (the digits of 7 or 10,
//             or an empty text for an all blank entry; the message area,
//             25 columns at row 10, column 35, is cleared), LastKey as the
//             editor left it. An entry PhoneEntry refuses beeps, shows
//             "Invalid Format " there, shows the `stored` number (a phone
//             field) again in place of what was typed, and reads again.
std::string ReadPhone(Context& ctx, int row, int col, std::string_view stored = {},
                      std::string_view initial = {});

// Reads the zip code with EditField at row 8, column 30, 10 characters,
// starting from `initial` (normally empty). Returns at once with an empty
// text when LastKey is not 0.
//   ALT+H     the stored ZIP of the CardBuffer, unchanged (LastKey 35).
//   "\"       9 blanks (erase), after clearing 20 columns of the field.
//   otherwise what ZipEntry takes of the entry (the digits of 5 or 9, or
//             an empty text for an all blank entry; the field is cleared
//             and 5 digits, or 9 as 5 "-" 4, shown); an entry ZipEntry
//             refuses beeps, shows the ZIP of the CardBuffer again in place
//             of what was typed, and reads again, whatever key ended the
//             entry (LastKey back to 0). LastKey is left as the editor set
//             it: after F4 it is 4 with an empty text; after Esc, F1, F2 or
//             F3 the text is empty and the caller leaves the card as it
//             was.
std::string ReadZip(Context& ctx, std::string_view initial = {});

// GroupDescription of the letter in ctx.GroupTable.
std::string GroupDescription(const Context& ctx, std::string_view letter);

// "You must use a NAME" at row 18, column 30, in the current colours, and a
// beep.
void NoNameMessage(Context& ctx);

// Sets all 18 fields of ctx.CardBuffer to blanks, EXT included.
void ClearCard(Context& ctx);

// CommitNewCard of the CardBuffer: on kSaved the buffer is cleared; on
// kBadGroup a beep; on kNoName nothing (the caller shows NoNameMessage).
CardCommit CommitNewCard(Context& ctx);

}  // namespace pelm
