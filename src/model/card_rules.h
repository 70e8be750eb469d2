// The rules of a name card, stated once for the card screens, the reports,
// the utilities and the file formats: how a typed name is cleaned and its
// surname key found, which digits a telephone number and a zip code keep
// and how they are shown, what a group letter may be, and how a new card
// is checked and stored. Nothing here draws or reads keys: the card
// screens meet these rules in names/card_fields.h.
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
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/isam.h"
#include "store/records.h"
#include "store/schema.h"

namespace pelm {

inline constexpr int kNameWidth = 35;          // NAME
inline constexpr int kPhoneDisplayWidth = 16;  // a phone's display form (PhoneDisplay)

// --- Names -------------------------------------------------------------------

// The name without "*", without other characters of code 32 or below
// (a blank stays) and without code 127. Characters 128-255 (é, ü, ñ ...)
// stay.
std::string CleanNameText(std::string_view text);

// The 10-character surname key of a typed name: the characters after its
// first "*" and the blanks that follow it (up to the name's 35th), at most
// 10, blank padded; 10 blanks when there is no "*".
std::string SurnameKey(std::string_view text);

// --- The digits of telephone numbers and zip codes ----------------------------

// The digits of a text, in order.
std::string DigitsOf(std::string_view text);

// The counts of digits a stored number holds: 7 or 10 for a phone, 5 or 9
// for a zip.
bool IsPhoneDigitCount(std::size_t digits);
bool IsZipDigitCount(std::size_t digits);

// The digits of `text` when there are as many as a phone (a zip) keeps;
// nullopt for any other count, none included.
std::optional<std::string> PhoneDigits(std::string_view text);
std::optional<std::string> ZipDigits(std::string_view text);

// The digits a card keeps of a telephone number as another program wrote
// it: 7 or 10 digits, written with blanks, "-", ".", "/" and parentheses,
// or 10 after North America's 1 - written apart from them ("1-312-555-1234",
// "1 (312) 555-1234") or as the country code "+1" ("+13125551234"), which
// is dropped. nullopt for a number that does not fit a card: another
// country's ("+49 170 1234567", "+44 20 7946 0958"), eleven digits run
// together ("13800138000", a mobile number in China), an extension
// ("555-1234 x12", "tel:+1-312-555-1234;ext=5"), letters ("1-800-FLOWERS")
// or any other count of digits.
std::optional<std::string> WrittenPhoneDigits(std::string_view written);

// A typed entry: its digits as PhoneDigits (ZipDigits) takes them, or an
// empty text for an entry of nothing but blanks; nullopt for any other
// count of digits and for a text without a digit ("n/a"), which is no
// number rather than an empty entry.
std::optional<std::string> PhoneEntry(std::string_view entry);
std::optional<std::string> ZipEntry(std::string_view entry);

// --- Telephone numbers shown -----------------------------------------------

// A number written out: 10 digits as "(312) 555-1234", 7 as "555", `line`,
// "1234"; an empty text for any other count.
std::string PhoneText(std::string_view digits, char line);

// The 16-character display form of a 10-character phone field: 10 digits
// as "(312) 555-1234", 7 digits as five blanks, "555", the line character
// (code 196), "1234"; blanks for anything else, and for a field whose
// number (leading blanks skipped) is zero or absent.
std::string PhoneDisplay(std::string_view phone);

// PhoneDisplay, and the caller's phone text set to blanks when its number
// is zero or absent, so that a zero phone ends up blank in the record.
std::string FormatPhone(std::string& phone);

// --- Zip codes shown -----------------------------------------------------------

// A zip of 9 characters as 5 "-" 4; any other as it is.
std::string ZipText(std::string_view zip);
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
// For the files other programs read (Names.Prn, Names.Mrg): the stored ZIP
// without its trailing blanks, 9 characters as 5 "-" 4, any other without
// its leading blanks too.
std::string ZipFileText(std::string_view zip);

// --- Groups ------------------------------------------------------------------

// The group number of a letter: "A"-"Z" 1-26, "a"-"z" 27-52, 0 for any
// other character.
int GroupNumberOf(char letter);
// True for a blank or a group letter: what a card's GROUP may hold.
bool IsValidGroup(std::string_view group);
// The description of the group named by the first character of `letter`,
// blank padded to 25; an empty text for a blank, an empty `letter` or a
// character that names no group.
std::string GroupDescription(const store::GroupTable& groups, std::string_view letter);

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

// --- A new card ----------------------------------------------------------------

enum class CardCommit { kSaved, kNoName, kBadGroup };

// Checks `card` and stores it as a new card of table "Names" (channel 2):
//   kNoName   NAME is blank once cleaned ("", "*", " * "); nothing changes.
//   kBadGroup GROUP is not a blank or a letter; nothing changes (the NAME
//             keeps its "*" for the next attempt).
//   kSaved    EXT := SurnameKey of the raw NAME, NAME cleaned, STATE
//             upper-cased, and the card inserted (it is current).
CardCommit CommitNewCard(engine::Isam& isam, store::NameRecord& card);

}  // namespace pelm
