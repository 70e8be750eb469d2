// A card file of five cards and the name card session run over scripted
// keys, for the session and add screen tests.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "names/card_session.h"
#include "names/cards.h"
#include "platform/keys.h"
#include "support/world.h"

namespace pelm::testing {

// Full Name order: Anne Brown, Bob, Carl Jones, John Smith, Zed Adams.
// Surname order:   Bob (no key), Zed Adams, Anne Brown, Carl Jones, John Smith.
inline const std::vector<Card> kFiveCards = {
    {"John Smith", "Smith", "A", "3125551234", "606011234", "IL"},
    {"Anne Brown", "Brown", "a"},
    {"Zed Adams", "Adams"},
    {"Bob"},
    {"Carl Jones", "Jones"},
};

class CardSessionTest : public ScreenTest {
 protected:
  void SetUp() override {
    AddCards(ctx(), kFiveCards);
    ctx().GroupTable[27].DESC = "Small a";
    ctx().isam.SetIndex(store::kNamesChannel, "AssocName");
  }

  // Runs the session to its end over the keys scripted so far.
  void Run(const std::string& search = "", int last_key = 0) {
    Prepare();
    ctx().LastKey = last_key;
    NameSession(ctx(), search);
    EXPECT_EQ(ctx().LastKey, 0);
    EXPECT_EQ(ctx().DocumentFlag, 0);
    EXPECT_EQ(ctx().CurrentName, "");
  }
  // Runs it until it waits for a key after the script has run out.
  void RunUntilKeysRunOut(const std::string& search = "", int last_key = 0) {
    Prepare();
    ctx().LastKey = last_key;
    ASSERT_TRUE(StopsForAKey([&] { NameSession(ctx(), search); })) << con().Screen();
  }
  void Type(std::string_view text) { con().Type(text); }
  void Press(platform::Key key) { con().Key(key); }
  void Keys(std::initializer_list<platform::Key> keys) { con().Keys(keys); }

  std::string NameShown() { return RTrim(con().TextAt(2, 30, 36)); }
  std::string TextAt(int row, int col, int length) { return RTrim(con().TextAt(row, col, length)); }
  bool AtLinePrompt() { return con().TextAt(19, 10, 31) == " Enter Line Number to Change : "; }
  bool CursorAt(int row, int col) {
    return con().CursorVisible() && con().CursorRow() == row && con().CursorCol() == col;
  }

  // The stored card of that name (cleared when there is none).
  store::NameRecord CardNamed(const std::string& name) {
    for (const store::NameRecord& r : ReadCards(ctx())) {
      if (RTrim(r.NAME) == name) return r;
    }
    ADD_FAILURE() << "no card " << name;
    return {};
  }

 private:
  // A run stopped by the end of its script leaves the key protocol where it
  // stopped; each run starts as a caller would start it.
  void Prepare() {
    ctx().LastKey = 0;
    ctx().DocumentFlag = 0;
    ctx().CurrentName.clear();
    con().ResetBells();
  }
};

}  // namespace pelm::testing
