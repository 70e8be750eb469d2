// The rules of a name card, stated once for every screen, report and
// utility of the card file: how a typed name is cleaned and its surname key
// found, how telephone numbers and zip codes are entered, stored and shown,
// what a group letter may be, and how a new card is checked and stored.
//
// Stored forms (the fields of store::NameRecord, blank padded):
//   NAME     the name as it is printed, without "*" and control
//            characters; accented letters (codes 128-255) are kept.
//   EXT      the surname key: up to 10 characters after the first "*"
//            typed in the name (blanks right after it skipped), exactly as
//            typed; blank without a "*".
//   ZIP      the digits only: 5 or 9 of them, or blank.
//   phones   (WORK, HOME, FAX, MODEM, TELECOPY, BEEPER) the digits only: 7
//            or 10 of them, or blank.
//   GROUP    a blank, "A"-"Z" (groups 1-26) or "a"-"z" (groups 27-52). The
//            letters compare by character code: "A" and "a" are different
//            groups and every capital sorts before every small letter.
//   STATE    upper-cased when a card is committed or the line is edited.
//
// The pure routines touch neither the screen nor a table; the others work
// on ctx.CardBuffer and the screen in the caller's colours.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/isam.h"
#include "shell/context.h"

namespace pelm {

// --- Names -------------------------------------------------------------------

// The name without "*", without other characters of code 32 or below
// (a blank stays) and without code 127. Characters 128-255 (é, ü, ñ ...)
// stay.
std::string CleanNameText(std::string_view text);

// Acts only when LastKey is 0 (Enter) or 7 (F7); otherwise returns an empty
// text and changes nothing. Stores CleanNameText(text) into NAME (blank
// padded to 35) and returns it.
std::string CleanName(Context& ctx, std::string_view text);

// The 10-character surname key of a typed name: the characters after its
// first "*" and the blanks that follow it (up to the name's 35th), at most
// 10, blank padded; 10 blanks when there is no "*".
std::string SurnameKey(std::string_view text);

// --- Telephone numbers -------------------------------------------------------

// The 16-character display form of a 10-character phone field: 10 digits
// as "(312) 555-1234", 7 digits as five blanks, "555", the line character
// (code 196), "1234"; blanks for anything else, and for a field whose
// number (leading blanks skipped) is zero or absent.
std::string PhoneDisplay(std::string_view phone);

// PhoneDisplay, and the caller's phone text set to blanks when its number
// is zero or absent, so that a zero phone ends up blank in the record.
std::string FormatPhone(std::string& phone);

// The width of a phone entry: that of the display form, so that
// "(312) 555-1234" and "312.555.1234" fit.
inline constexpr int kPhoneEntryWidth = 16;

// Reads one phone number with EditField at (row, col), kPhoneEntryWidth
// characters, starting from `initial` (normally empty: the stored number is
// not offered for editing; it stays visible behind the typing). Returns at
// once with an empty text when LastKey is not 0.
//   F4        16 blanks, LastKey 4: the caller erases the number.
//   ALT+H     an empty text, LastKey 35: the caller shows the help.
//   otherwise the digits of the entry when there are 7 or 10 of them, or
//             an empty text for an empty (or all blank) entry (the message
//             area, 25 columns at row 10, column 35, is cleared), LastKey as
//             the editor left it. Any other count, and a text without a
//             digit, beeps, shows "Invalid Format " there, shows the
//             `stored` number (a phone field) again in place of what was
//             typed, and reads again.
std::string ReadPhone(Context& ctx, int row, int col, std::string_view stored = {},
                      std::string_view initial = {});

// --- Zip codes ---------------------------------------------------------------

// The digits of a text, in order.
std::string DigitsOf(std::string_view text);

// The zip as the card screens show it, from the stored ZIP: 5 characters
// as stored, 9 as 5 "-" 4, anything else 10 blanks.
std::string CardZipText(std::string_view zip);
// For the rolodex cards and mailing labels: from the digits of `zip`, none
// gives 15 blanks, 5 the digits, 9 the digits as 5 "-" 4, any other count
// an empty text.
std::string FormatZip(std::string_view zip);
// For the name dump: from the digits of `zip`, none gives an empty text, 9
// the digits as 5 "-" 4, any other count the digits as they are.
std::string FormatZipDigits(std::string_view zip);

// Reads the zip code with EditField at row 8, column 30, 10 characters,
// starting from `initial` (normally empty). Returns at once with an empty
// text when LastKey is not 0.
//   ALT+H     the stored ZIP of the CardBuffer, unchanged (LastKey 35).
//   "\"       9 blanks (erase), after clearing 20 columns of the field.
//   otherwise the digits when there are 5 or 9, or an empty text for an
//             empty (or all blank) entry (the field is cleared and 5
//             digits, or 9 as 5 "-" 4, shown); any other count, and a text
//             without a digit, beeps, shows the ZIP of the CardBuffer
//             again in place of what was typed, and reads again, whatever
//             key ended the entry (LastKey back to 0). LastKey is left as the editor set it: after
//             F4 it is 4 with an empty text; after Esc, F1, F2 or F3 the
//             text is empty and the caller leaves the card as it was.
std::string ReadZip(Context& ctx, std::string_view initial = {});

// --- Groups ------------------------------------------------------------------

// The group number of a letter: "A"-"Z" 1-26, "a"-"z" 27-52, 0 for any
// other character.
int GroupNumberOf(char letter);
// True for a blank or a group letter: what a card's GROUP may hold.
bool IsValidGroup(std::string_view group);
// The description of the group named by the first character of `letter`,
// from ctx.GroupTable, blank padded to 25; an empty text for a blank, an
// empty `letter` or a character that names no group.
std::string GroupDescription(const Context& ctx, std::string_view letter);

// --- Matching cards by name -----------------------------------------------------

// Makes the first card on `channel` whose NAME is exactly `name` (blank
// padded; case and every character as stored) current, and returns true.
// The channel's current index must begin with NAME ("AssocName"). The
// index compares A-Z case-blind, so the seek lands on the first card of
// the name in any case; the cards of other cases ("JOHN SMITH" for "John
// Smith") are stepped over, never the rest of the table. False when there
// is none; the position is then undefined.
bool SeekExactName(engine::Isam& isam, int channel, std::string_view name);
// The same for the first such card that `accept` takes: it is called with
// each card of exactly that NAME current in turn, and must leave the
// position of `channel` as it found it.
bool SeekExactName(engine::Isam& isam, int channel, std::string_view name, const std::function<bool()>& accept);

// --- The card buffer ---------------------------------------------------------

// "You must use a NAME" at row 18, column 30, in the current colours, and a
// beep.
void NoNameMessage(Context& ctx);

// Sets all 18 fields of ctx.CardBuffer to blanks, EXT included.
void ClearCard(Context& ctx);

enum class CardCommit { kSaved, kNoName, kBadGroup };

// Checks and stores the CardBuffer as a new card of table "Names":
//   kNoName   NAME is blank once cleaned ("", "*", " * "; the caller
//             shows NoNameMessage); nothing changes.
//   kBadGroup GROUP is not a blank or a letter; a beep, nothing changes (the
//             NAME keeps its "*" for the next attempt).
//   kSaved    EXT := SurnameKey of the raw NAME, NAME cleaned, STATE
//             upper-cased, the card inserted and the buffer cleared.
CardCommit CommitNewCard(Context& ctx);

}  // namespace pelm
