// The name card form: its line table, labels, titles and key lines.
#include "names/card_form.h"

#include <array>

#include "model/card_rules.h"
#include "model/text.h"
#include "names/card_fields.h"
#include "shell/screen.h"
#include "store/schema.h"

namespace pelm {
namespace {

using R = store::NameRecord;
constexpr CardEntry kText = CardEntry::kText;
constexpr CardEntry kPhone = CardEntry::kPhone;

// Order matters: CardLineOf takes line n from index n - 1 and CardLineNumber counts from the
// letter, so row, letter and the constants such as kGroupLine must move together. Length and width
// differ where the typed form holds more than the record: a zip is entered in 10 columns, room for
// a dash, but stored in 9.
const std::array<CardLine, kCardLines> kLines = {{
    {'A', 2, 3, 10, "Name Line 1 :", 30, 35, 35, kText, "ROLO1", &R::NAME},
    {'B', 3, 3, 10, "     Line 2 :", 30, 45, 45, kText, "ROLO2", &R::BUSINESS},
    {'C', 4, 3, 10, "Street Address :", 30, 30, 30, kText, "ROLO3", &R::STREET},
    {'D', 5, 3, 10, "Suite Address :", 30, 30, 30, kText, "ROLO3", &R::SUITE},
    {'E', 6, 3, 10, "City :", 30, 20, 20, kText, "ROLO3", &R::CITY},
    {'F', 7, 3, 10, "State :", 30, 2, 2, kText, "ROLO4", &R::STATE},
    {'G', 8, 3, 10, "Zip Code :", 30, 10, 9, CardEntry::kZip, "ROLO6", &R::ZIP},
    {'H', 9, 3, 10, "Group :", 30, 1, 1, kText, "ROLO5", &R::GROUP},
    {'I', 11, 3, 10, "Work :", 21, kPhoneEntryWidth, 10, kPhone, "ROLO7", &R::WORK},
    {'J', 12, 3, 10, "Home :", 21, kPhoneEntryWidth, 10, kPhone, "ROLO7", &R::HOME},
    {'K', 13, 3, 10, "Fax :", 21, kPhoneEntryWidth, 10, kPhone, "ROLO7", &R::FAX},
    {'L', 11, 44, 52, "Modem :", 63, kPhoneEntryWidth, 10, kPhone, "ROLO7", &R::MODEM},
    {'M', 12, 44, 52, "Other :", 63, kPhoneEntryWidth, 10, kPhone, "ROLO7", &R::TELECOPY},
    {'N', 13, 44, 52, "Beeper :", 63, kPhoneEntryWidth, 10, kPhone, "ROLO7", &R::BEEPER},
    {'O', 15, 3, 10, "Comment #1 :", 25, 50, 50, kText, "ROLO8", &R::COMMENT1},
    {'P', 16, 3, 10, "Comment #2 :", 25, 50, 50, kText, "ROLO8", &R::COMMENT2},
    {'Q', 17, 3, 10, "Comment #3 :", 25, 50, 50, kText, "ROLO8", &R::COMMENT3},
}};

void FormColours(Context& ctx) { SetColour(ctx, 14, 1); }

// Leaves the title colours set, so callers can add to row 1 in them and must call FormColours when
// done.
void TitleRow(Context& ctx, int bg, const char* mode) {
  SetColour(ctx, 15, bg);
  BlankAt(ctx, 1, 1, 80);
  PrintAt(ctx, 1, 8, "Names");
  PrintAt(ctx, 1, 38, mode);
}

}  // namespace

// There is no range check: n must be 1 to 17, so the 0 of CardLineNumber has to be filtered out
// first, as ShowCard does.
const CardLine& CardLineOf(int n) { return kLines[static_cast<std::size_t>(n - 1)]; }

// Both 'C' and 'c' give 3. The caller must rule out extended keys beforehand, because their codes
// can fall in the same range as letters.
int CardLineNumber(int code) {
  if (code >= 'A' && code <= 'Q') return code - 'A' + 1;
  if (code >= 'a' && code <= 'q') return code - 'a' + 1;
  return 0;
}

// The reference points into the card itself, so assigning through it changes the record.
std::string& FieldOf(store::NameRecord& card, const CardLine& line) { return card.*line.field; }

void DrawCardForm(Context& ctx) {
  FormColours(ctx);
  for (const CardLine& line : kLines) {
    PrintAt(ctx, line.row, line.letter_col, std::string(1, line.letter));
    // The letter column tells the two halves of the form apart: 3 puts the bracket at 6, 44 puts
    // it at 48.
    PrintAt(ctx, line.row, line.letter_col == 3 ? 6 : 48, ")");
    PrintAt(ctx, line.row, line.label_col, line.label);
  }
  PrintAt(ctx, 10, 10, "Telephone Numbers :");
}

bool IsSurnameView(Context& ctx) {
  return Upper(ctx.isam.GetIndex(store::kNamesChannel)) == "ALPHA";
}

void CardEditTitle(Context& ctx) {
  TitleRow(ctx, 5, "Edit");
  // TitleRow has just blanked the row, so the shorter view name leaves no tail of the longer one
  // after a toggle.
  PrintAt(ctx, 1, 44, IsSurnameView(ctx) ? " Surname" : " Full Name");
  PrintAt(ctx, 1, 68, "ALT+H = Help");
  FormColours(ctx);
}

void CardAddTitle(Context& ctx, bool with_help) {
  TitleRow(ctx, 12, "Add");
  if (with_help) PrintAt(ctx, 1, 68, "ALT+H = Help");
  FormColours(ctx);
}

void SearchKeyLine(Context& ctx) {
  SetColour(ctx, 10, 1);
  PrintAt(ctx, 21, 18, "F1 - End Session, F2 - Start Over, F3 - Add");
  FormColours(ctx);
}

void CardKeyLines(Context& ctx) {
  SetColour(ctx, 10, 1);
  // NameSession sets the mode to " Add " or " Edit " before drawing; the leading space is part of
  // the match.
  if (ctx.SessionMode.find(" Add") != std::string::npos) {
    PrintAt(ctx, 23, 10, "F1- End Session, F2 - Start Over, F3 - Edit, F7 - Committ");
  } else {
    // Starting at column 10 and running to 76, this text fully covers the search key line left at
    // columns 18 to 60.
    PrintAt(ctx, 21, 10, "F1 - End Session, F2 - Start Over, F3 - Add, F4 - Erase, F5 - Appt.");
    PrintAt(ctx, 22, 14, "F6 - Toggle Index, F8 - Previous, F9 - Next, F10 - Delete");
  }
  FormColours(ctx);
}

void LinePrompt(Context& ctx) {
  SetColour(ctx, 12, 9);
  PrintAt(ctx, 19, 10, " Enter Line Number to Change : ");
  FormColours(ctx);
  HideCursor(ctx);
}

void ShowGroupLine(Context& ctx) {
  FormColours(ctx);
  BlankAt(ctx, 9, 30, 5);
  PrintAt(ctx, 9, 30, ctx.CardBuffer.GROUP.substr(0, 1));
  // Padding to 30 wipes what remains of a longer description shown before.
  PrintAt(ctx, 9, 35, Pad(GroupDescription(ctx, ctx.CardBuffer.GROUP), 30));
}

void ShowCardLine(Context& ctx, int n) {
  const CardLine& line = CardLineOf(n);
  // A reference, not a copy, so that the blanking of a zero phone reaches the CardBuffer.
  std::string& value = FieldOf(ctx.CardBuffer, line);
  FormColours(ctx);
  // The group line is also kText, so it must branch off before the switch or its description would
  // not be drawn.
  if (n == kGroupLine) return ShowGroupLine(ctx);
  switch (line.entry) {
    case CardEntry::kText:
      // One cell past the field too: an entry may have run one past it.
      PrintAt(ctx, line.row, line.value_col, Pad(value, line.length + 1));
      break;
    case CardEntry::kZip:
      PrintAt(ctx, line.row, line.value_col, Pad(CardZipText(value), 15));
      break;
    case CardEntry::kPhone:
      PrintAt(ctx, line.row, line.value_col, FormatPhone(value));
      break;
  }
}

void ShowCardLines(Context& ctx, int first, int last) {
  for (int n = first; n <= last; ++n) ShowCardLine(ctx, n);
}

}  // namespace pelm
