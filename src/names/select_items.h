// The item selection dialog: the "Select Items" box in which the name
// reports and the name utilities ask for a range of group letters, with one
// key press for the first letter and one for the last, and the rule by
// which a card's GROUP is taken by that range.
//
// The range is handed back as two one-character texts compared with GROUP
// by character code:
//   a letter      that letter (capitals sort before small letters, so C to c
//                 takes C-Z and a-c)
//   kFirstGroup   "FIRST": code 1, below the blank of an ungrouped card
//   kLastGroup    "LAST": code 127, above every letter
//   kNonGrouped   "Non Grouped Only" as the last letter: code 64, so that
//                 FIRST through it takes only cards with a blank GROUP
//   kEscChoice    Esc at that prompt: the caller abandons its work
#pragma once

#include <string>
#include <string_view>

#include "shell/context.h"

namespace pelm {

inline constexpr char kFirstGroup = '\x01';
inline constexpr char kLastGroup = '\x7f';
inline constexpr char kNonGrouped = '@';  // code 64
inline constexpr char kEscChoice = '\x1b';

// Layouts of the box: 1 for the utilities (top row 8), any other value for
// the printed reports (top row 10).
inline constexpr int kUtilityLayout = 1;
inline constexpr int kReportLayout = 2;

// Draws the box at column 40 and asks for the range. On a choice, `first`
// and `last` hold it and the box stays on the screen for the caller's
// progress messages. After Esc at the first prompt `first` holds kEscChoice
// (`last` is left as it was); after Esc at the last prompt `last` holds it;
// the box is then cleared (rows t to t + h, columns 40-80, in 14 on 1).
// ALT+G at either prompt opens the "Review Groups" window. `title` (at most
// 35 characters shown) is centred under "Select Items".
void SelectItems(Context& ctx, std::string& first, std::string& last, std::string_view title,
                 int layout);

// True when the dialog was left with Esc: neither letter may be used.
bool SelectionCancelled(std::string_view first, std::string_view last);

// True when first <= GROUP <= last by character code. A blank or empty
// GROUP counts as the blank (code 32); codes above 127 lie above every
// range.
bool InGroupRange(std::string_view group, std::string_view first, std::string_view last);

}  // namespace pelm
