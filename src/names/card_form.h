// The name card form shared by the card session and its add screen: the
// table of its 17 lines (letter, label, place, entry kind, help key), the
// labels, the title rows, the key help lines and the way each line's value
// is shown. Everything is drawn in the form colours (14, 1) unless a line
// says otherwise, and the colours are set back to (14, 1) afterwards.
#pragma once

#include <string>

#include "shell/context.h"
#include "store/records.h"

namespace pelm {

enum class CardEntry { kText, kZip, kPhone };

struct CardLine {
  char letter;            // "A" to "Q"
  int row;
  int letter_col;         // the letter; ")" follows at column 6 (48)
  int label_col;
  const char* label;
  int value_col;
  int length;             // what the entry accepts
  int width;              // the field's width in the record
  CardEntry entry;
  const char* help;       // help key of the line
  std::string store::NameRecord::*field;
};

inline constexpr int kCardLines = 17;
inline constexpr int kNameLine = 1;   // A
inline constexpr int kStateLine = 6;  // F
inline constexpr int kZipLine = 7;    // G
inline constexpr int kGroupLine = 8;  // H

// Line n, 1-17 (A-Q).
const CardLine& CardLineOf(int n);
// The line of a letter "A"-"Q" in either case; 0 for any other key code.
int CardLineNumber(int code);
std::string& FieldOf(store::NameRecord& card, const CardLine& line);

// Letters, ")" and labels of the 17 lines and "Telephone Numbers :".
void DrawCardForm(Context& ctx);

// True while table "Names" is in the Surname view (index "Alpha").
bool IsSurnameView(Context& ctx);
// Row 1 in (15, 5): "Names", "Edit", the view name and "ALT+H = Help".
void CardEditTitle(Context& ctx);
// Row 1 in (15, 12): "Names", "Add" and, when asked, "ALT+H = Help".
void CardAddTitle(Context& ctx, bool with_help);

// The key line of the search prompt, at row 21.
void SearchKeyLine(Context& ctx);
// The key lines of the session's mode: the two edit lines (rows 21 and 22)
// or the add line (row 23), in (10, 1).
void CardKeyLines(Context& ctx);
// " Enter Line Number to Change : " at row 19, column 10, in (12, 9), with
// the cursor hidden.
void LinePrompt(Context& ctx);

// The group letter at row 9, column 30 (after 5 blanks) and its description
// at column 35 (30 columns).
void ShowGroupLine(Context& ctx);
// The value of line n as the card shows it: texts as stored, the zip by the
// card rule, the group with its description, the phones through FormatPhone
// (a zero phone is blanked in the CardBuffer as it is shown).
void ShowCardLine(Context& ctx, int n);
// Lines first..last.
void ShowCardLines(Context& ctx, int first, int last);

}  // namespace pelm
