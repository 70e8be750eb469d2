// The field editor: its keys, its command-key table and the keep rule.
#include "shell/field_editor.h"

#include <gtest/gtest.h>

#include "model/text.h"
#include "support/bare_context.h"

namespace pelm {
namespace {

namespace keys = platform::keys;
using platform::Key;

class FieldEditor : public ::testing::Test {
 protected:
  // Edits a field of width 5 at row 10, column 20, showing `initial` first
  // as the forms do.
  std::string Edit(std::string_view initial, std::initializer_list<Key> script, int width = 5) {
    con().PrintAt(10, 20, initial);
    con().Keys(script);
    return EditField(ctx(), 10, 20, width, initial);
  }
  std::string Field(int length = 8) { return con().TextAt(10, 20, length); }
  // Edits of a field of width 5: each gives its text, on the screen too,
  // with its number of bells.
  struct EditCase {
    const char* initial;
    std::initializer_list<Key> keys;
    const char* want;
    int bells;
  };
  void ExpectEdits(std::initializer_list<EditCase> cases) {
    for (const EditCase& c : cases) {
      SCOPED_TRACE(std::string(c.initial) + ", " + std::to_string(c.keys.size()) + " keys");
      con().ResetBells();
      con().PrintAt(10, 20, "      ");
      EXPECT_EQ(Edit(c.initial, c.keys), c.want);
      EXPECT_EQ(Field(6), (c.want + std::string(6, ' ')).substr(0, 6));
      EXPECT_EQ(con().Bells(), c.bells);
    }
  }
  testing::BareContext bare;
  Context& ctx() { return bare.ctx; }
  platform::HeadlessConsole& con() { return bare.con; }
};

TEST_F(FieldEditor, PendingKeyMakesTheCallFallThrough) {
  ctx().LastKey = 2;
  con().PrintAt(10, 20, "AB");
  EXPECT_EQ(EditField(ctx(), 10, 20, 5, "AB"), "");
  EXPECT_EQ(ctx().LastKey, 2);
  EXPECT_EQ(con().KeysRead(), 0);
  EXPECT_EQ(Field(2), "AB");
}

TEST_F(FieldEditor, TypingOverwritesThenAppends) {
  EXPECT_EQ(Edit("AB", {Key::Char('X'), keys::Enter}), "XB");
  EXPECT_EQ(ctx().LastKey, 0);
  EXPECT_EQ(Edit("AB", {Key::Char('X'), Key::Char('Y'), Key::Char('Z'), keys::Enter}), "XYZ");
  EXPECT_EQ(Field(5), "XYZ  ");
}

TEST_F(FieldEditor, CursorFollowsTheTyping) {
  con().PrintAt(10, 20, "AB");
  con().Keys({Key::Char('X'), keys::F(2)});
  EditField(ctx(), 10, 20, 5, "AB");
  // The cursor was on the second character when F2 arrived.
  EXPECT_EQ(con().CursorCol(), 21);
  EXPECT_TRUE(con().CursorVisible());
  EXPECT_EQ(con().CursorStart(), 4);
  EXPECT_EQ(con().CursorEnd(), 4);
}

TEST_F(FieldEditor, BackspaceAndDelete) {
  ExpectEdits({
      // On the C: the B left of the cursor goes, the cursor stays on the C.
      {"ABCDE", {Key::Char('A'), Key::Char('B'), keys::Backspace, Key::Char('x'), keys::Enter}, "AxDE", 0},
      {"ABC", {keys::Backspace, keys::Enter}, "ABC", 1},                           // first character
      {"ABC", {keys::End, keys::Backspace, keys::Enter}, "AB", 0},                 // just past the end
      // Further right than just past the end, only the cursor moves.
      {"A", {keys::Right, keys::Right, keys::Del, keys::Del, keys::Backspace, Key::Char('x'), keys::Enter}, "Ax", 0},
      {"ABC", {Key::Char('A'), keys::Del, keys::Enter}, "AC", 0},
      {"ABC", {keys::End, keys::Del, keys::Enter}, "AB", 0},  // past the end: the last character
      {"", {keys::Del, keys::Enter}, "", 0},
      {"ABC", {keys::Left, keys::Enter}, "ABC", 1},
  });
}

TEST_F(FieldEditor, DeleteRepaintsTheWholeField) {
  EXPECT_EQ(Edit("ABCDE", {keys::Del, keys::Enter}), "BCDE");
  EXPECT_EQ(Field(6), "BCDE  ");
}

// An earlier call on the field may have left a text one character too long
// on the screen (a refused entry read again from an empty text): Backspace
// and Del blank that column too, so the screen shows what the field holds.
TEST_F(FieldEditor, BackspaceAndDeleteBlankTheOverflowColumn) {
  for (Key key : {keys::Backspace, keys::Del}) {
    con().PrintAt(10, 20, "ABCDEF");
    con().Keys({Key::Char('x'), Key::Char('y'), key, keys::Enter});
    EXPECT_EQ(EditField(ctx(), 10, 20, 5, ""), "x");
    EXPECT_EQ(Field(7), "x      ") << platform::KeyName(key);
  }
}

// Characters of the upper half of code page 437 (accented letters, the
// pound sign, the line characters ...) are typed as themselves, like codes
// 33-127.
TEST_F(FieldEditor, UpperHalfCharactersAreTypedAsThemselves) {
  struct Case {
    int code;
    const char* want;
  };
  const Case cases[] = {
      {130, "\x82"},  // é
      {129, "\x81"},  // ü
      {164, "\xA4"},  // ñ
      {135, "\x87"},  // ç
      {156, "\x9C"},  // £
      {128, "\x80"},  // Ç, the first code of the upper half
      {255, "\xFF"},  // the last
      {127, "\x7F"},
      {33, "!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Edit("", {Key::Char(c.code), keys::Enter}), c.want) << c.code;
    EXPECT_EQ(Field(1), c.want) << c.code;
  }
  EXPECT_EQ(Edit("Cr", {keys::End, Key::Char(138), Key::Char('m'), Key::Char('e'), keys::Enter}, 10),
            "Cr\x8Ame");
}

// A text key (a typed character code page 437 holds as several, "EUR" for
// "€") is typed whole where the field has room for it from the cursor,
// overwriting as a single character does; otherwise it only beeps.
TEST_F(FieldEditor, TextKeysAreTypedWholeOrRefused) {
  const Key eur = Key::Text("EUR");
  ExpectEdits({
      {"", {eur, keys::Enter}, "EUR", 0},
      {"AB", {keys::End, eur, keys::Enter}, "ABEUR", 0},  // fills the field
      {"ABC", {keys::End, eur, keys::Enter}, "ABC", 1},   // no room for all three
      {"ABCDE", {eur, keys::Enter}, "EURDE", 0},          // over the characters at the cursor
      {"ABCD", {keys::End, keys::Left, eur, keys::Enter}, "ABCD", 1},
      {"AB", {Key::Text(""), keys::Enter}, "AB", 1},      // a character without any form
      {"", {eur, Key::Char('x'), keys::Enter}, "EURx", 0},
  });
}

TEST_F(FieldEditor, InsertHomeEndAndBlanks) {
  EXPECT_EQ(Edit("ABC", {keys::Right, keys::Ins, Key::Char('x'), keys::Enter}), "AxBC");
  EXPECT_EQ(Edit("AB", {keys::End, Key::Char('C'), keys::Home, Key::Char('z'), keys::Enter}), "zBC");
  // A blank and a control code are typed as blanks.
  EXPECT_EQ(Edit("ABCD", {keys::Space, Key::Char(9), Key::Char(31), keys::Enter}), "   D");
  // Right always appends a blank; End trims it again.
  EXPECT_EQ(Edit("AB", {keys::Right, keys::Enter}), "AB ");
  EXPECT_EQ(Edit("AB", {keys::Right, keys::Right, keys::End, Key::Char('C'), keys::Enter}), "ABC");
}

TEST_F(FieldEditor, TheOneCharacterOverflowEndsOnTheNextKey) {
  con().ResetBells();
  EXPECT_EQ(Edit("ABCDE", {keys::End, Key::Char('F'), Key::Char('q')}), "ABCDEF");
  EXPECT_EQ(Field(6), "ABCDEF");
  EXPECT_EQ(ctx().LastKey, 0);
  EXPECT_EQ(con().Bells(), 1);
  EXPECT_EQ(con().KeysLeft(), 0u);

  con().ResetBells();
  EXPECT_EQ(Edit("", {keys::Right, keys::Right, keys::Right, keys::Right, keys::Right, keys::Right,
                      keys::F(1)}),
            "      ");
  EXPECT_EQ(con().Bells(), 1);
  EXPECT_EQ(ctx().LastKey, 0);

  // A text longer than the field ends on the first key, unchanged.
  con().ResetBells();
  EXPECT_EQ(Edit("ABCDEFGH", {Key::Char('x')}), "ABCDEFGH");
  EXPECT_EQ(con().Bells(), 1);
}

TEST_F(FieldEditor, UnknownExtendedKeyBeepsTwice) {
  con().ResetBells();
  EXPECT_EQ(Edit("AB", {Key::Ext(30), keys::Enter}), "AB");
  EXPECT_EQ(con().Bells(), 2);
}

TEST_F(FieldEditor, CommandKeysByStateAndResult) {
  struct Case {
    const char* mode;
    int document;
    Key key;
    int last_key;       // 0: refused with a bell, editing goes on (then Enter)
    const char* want;   // result
  };
  const Case cases[] = {
      {"", 0, keys::Esc, 1, ""},
      {"", 0, keys::F(1), 1, ""},
      {"", 0, keys::F(2), 2, ""},
      {"", 0, keys::F(3), 0, "AB"},
      {" Add ", 0, keys::F(3), 3, ""},
      {" Edit ", 0, keys::F(3), 3, ""},
      {"", 0, keys::F(4), 4, "     "},
      {"", 0, keys::F(5), 5, ""},
      {" Add ", 0, keys::F(6), 0, "AB"},
      {" Edit ", 0, keys::F(6), 6, ""},
      {"", 0, keys::F(7), 7, "AB"},
      {" Add ", 0, keys::F(8), 0, "AB"},
      {" Edit ", 0, keys::F(8), 8, ""},
      {" Edit ", 0, keys::F(9), 9, ""},
      {" Add ", 0, keys::F(10), 0, "AB"},
      {" Edit ", 0, keys::F(10), 10, ""},
      {"", 0, keys::Up, 15, "AB"},
      {"", 0, keys::ShiftTab, 15, "AB"},
      {"", 0, keys::Down, 16, "AB"},
      {"", 0, keys::AltG, 34, "AB"},
      {"", 0, keys::AltH, 35, "AB"},
      {"", 0, keys::AltV, 47, ""},
      {"", 0, keys::AltF5, 0, "AB"},
      {"", -1, keys::AltF5, 108, ""},
      {" Add ", -1, keys::AltF10, 0, "AB"},
      {" Edit ", 0, keys::AltF10, 0, "AB"},
      {" Edit ", -1, keys::AltF10, 113, ""},
  };
  for (const Case& c : cases) {
    ctx().SessionMode = c.mode;
    ctx().DocumentFlag = c.document;
    ctx().LastKey = 0;
    con().ResetBells();
    const std::string got = Edit("AB", {c.key, keys::Enter});
    const std::string label = std::string("'") + c.mode + "' " + platform::KeyName(c.key);
    EXPECT_EQ(got, c.want) << label;
    EXPECT_EQ(ctx().LastKey, c.last_key) << label;
    EXPECT_EQ(con().Bells(), c.last_key == 0 ? 1 : 0) << label;
    while (con().KeysLeft() > 0) con().WaitKey();
  }
}

TEST_F(FieldEditor, WhatIsPrintedOnExit) {
  // F4 blanks the field on the screen; F7 prints the edited text; Up does not.
  Edit("ABC", {keys::F(4)});
  EXPECT_EQ(Field(5), "     ");
  ctx().LastKey = 0;
  con().PrintAt(10, 20, "ABC");
  con().Keys({keys::End, Key::Char('D'), keys::F(7)});
  EXPECT_EQ(EditField(ctx(), 10, 20, 5, "ABC"), "ABCD");
  EXPECT_EQ(Field(5), "ABCD ");
  ctx().LastKey = 0;
  // Esc leaves the typed text on the screen as it was typed.
  EXPECT_EQ(Edit("ABC", {Key::Char('x'), keys::Esc}), "");
  EXPECT_EQ(Field(3), "xBC");
}

TEST(KeepOrNew, EmptyEntryKeepsAValue) {
  struct Case {
    const char* previous;
    const char* entered;
    const char* want;
  };
  const Case cases[] = {
      {"Springfield", "", "Springfield"},
      {"Springfield", "   ", "Springfield"},
      {"", "", ""},
      {"Springfield", "Riverton   ", "Riverton"},
      {"   ", "", ""},
  };
  for (const Case& c : cases) {
    std::string previous = c.previous;
    EXPECT_EQ(KeepOrNew(previous, c.entered), c.want) << c.previous << "/" << c.entered;
    EXPECT_EQ(previous, c.want);
  }
}

}  // namespace
}  // namespace pelm
