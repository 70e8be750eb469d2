// The four printed reports over table "Names" of Names.MDB, called from
// the Reports menu: the rolodex cards, the mailing labels, the
// alphabetized listing and the dump of every card. They print to the
// printer "LPT1:" only, each walking the table in the order of one index
// through a record buffer of its own (the card session's CardBuffer is
// left alone).
//
// Common to all four:
//   - Esc pressed while a report prints ends it after the card being
//     printed; any other key pressed meanwhile is read and dropped.
//   - Table "Names" is left with index "AssocName" current on every way
//     out: done, cancelled or failed.
//   - A failure while a report runs - of the printer or of the table; the
//     box always speaks of the printer - abandons the report at once with
//     the "Printer malfunction" box at the report's own place (row 15,
//     column 40; row 14 for the dump). What was printed stays printed. The
//     print job is closed (a printer command is waited for) and the report
//     box area rows 10-20, columns 40-80 is blanked, except after the dump,
//     which draws no box of its own.
//   - The printer is opened only when printing begins: after the range is
//     chosen, and by the rolodex cards and the labels only at their first
//     card in range. Esc in the "Select Items" box or a range without cards
//     sends no job at all (an empty job may make a printer command fail or
//     feed a blank page). A printer that cannot be opened is a failure
//     like any other.
//
// The rolodex cards, the labels and the listing first ask for a range of
// groups in the "Select Items" box (the lower layout); Esc there ends the
// report before anything is printed. Only cards whose GROUP lies in the
// range are printed. While they print, "ESC to ABORT" stands in the box at
// row 19, column 42, and the box area is blanked when they end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/context.h"
#include "store/records.h"

namespace pelm {

// A printed listing page holds its heading and entries until the line
// count passes this.
inline constexpr int kListingPageLimit = 58;

// Rolodex cards in surname order ("Alpha"): 18 lines a card, run on
// without form feeds.
void RolodexCards(Context& ctx);

// Mailing labels in zip-code order ("ZipCode"): 6 lines a label, run on
// without form feeds, written to the printer device itself.
void MailingLabels(Context& ctx);

// The alphabetized listing in surname order ("Alpha"): a heading, then
// three lines a card. A new page with a new heading starts where the first
// letter of the surname key changes (letters compared without regard to
// case, as the index orders them), and another with the same heading when
// a page passes kListingPageLimit lines. When the first card of the table
// has a blank key the heading letter is empty, and then only the page
// limit starts new pages. A form feed ends the listing.
void AlphaListing(Context& ctx);

// Every card in surname order ("Alpha"): two empty lines, then 20 lines a
// card, a form feed and two empty lines after every third card, and a form
// feed at the end. It draws nothing on the screen.
void DumpNames(Context& ctx);

// --- The layouts of one card, as printed lines ---------------------------------

// The 18 lines of a rolodex card.
std::vector<std::string> RolodexCardLines(const store::NameRecord& card);
// The 6 lines of a mailing label: BUSINESS and SUITE only when not blank,
// empty lines after the address up to six.
std::vector<std::string> MailingLabelLines(const store::NameRecord& card);
// The 5 lines of a listing heading for the letter (empty or one character).
std::vector<std::string> ListingHeadingLines(std::string_view letter);
// The 3 lines of a listing entry.
std::vector<std::string> ListingEntryLines(const store::NameRecord& card);
// The 20 lines of a card in the dump.
std::vector<std::string> DumpCardLines(const store::NameRecord& card);

// The heading letter of a surname key: its first character after leading
// blanks, empty for a blank key.
std::string HeadingLetter(std::string_view ext);
// The surname part of NAME for the dump: NAME (with its trailing blanks)
// from the first place where EXT, trailing blanks included, occurs in it;
// empty when it does not occur.
std::string SurnamePart(std::string_view name, std::string_view ext);

}  // namespace pelm
