// The name card session on the headless console: searching in both views,
// browsing, changing lines, deleting (with the archived copy), the two
// views, and the hand-over to the appointment session.
#include "names/card_session.h"

#include <gtest/gtest.h>

#include <chrono>

#include "appointments/session.h"
#include "model/text.h"
#include "names/archived_copies.h"
#include "names/session_fixture.h"
#include "platform/error.h"
#include "platform/files.h"

namespace pelm {
namespace {

namespace k = platform::keys;
using platform::Attr;
using platform::Key;
using testing::CardSessionTest;

// Short name for the channel of the card file. The tests set its index before a run, because the
// session opens in the view that index stands for: AssocName is the Full Name view and Alpha the
// Surname view.
constexpr int kNames = store::kNamesChannel;

TEST_F(CardSessionTest, TheSearchPromptAndTheCardLookAsTheFormSays) {
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(1, 8, 5), "Names");
  EXPECT_EQ(con().TextAt(1, 38, 16), "Edit   Full Name");
  EXPECT_EQ(con().TextAt(1, 68, 12), "ALT+H = Help");
  EXPECT_EQ(con().GetCell(1, 1).attr, Attr(15, 5));
  EXPECT_EQ(con().TextAt(21, 18, 43), "F1 - End Session, F2 - Start Over, F3 - Add");
  EXPECT_EQ(con().GetCell(21, 18).attr, Attr(10, 1));
  EXPECT_EQ(con().TextAt(2, 3, 20), "A  )   Name Line 1 :");
  EXPECT_EQ(con().TextAt(3, 10, 13), "     Line 2 :");
  EXPECT_EQ(con().TextAt(10, 10, 19), "Telephone Numbers :");
  EXPECT_EQ(con().TextAt(11, 3, 10), "I  )   Wor");
  EXPECT_EQ(con().TextAt(12, 44, 15), "M   )   Other :");
  EXPECT_EQ(con().TextAt(17, 10, 12), "Comment #3 :");
  EXPECT_EQ(con().GetCell(17, 10).attr, Attr(14, 1));
  EXPECT_TRUE(CursorAt(2, 30));

  // Each run starts the session afresh, so this search begins at an empty prompt even though the
  // run above stopped in the middle of one. The small letters still find "John Smith".
  Type("john\r");
  RunUntilKeysRunOut();
  EXPECT_EQ(NameShown(), "John Smith");
  EXPECT_EQ(con().TextAt(7, 30, 2), "IL");
  EXPECT_EQ(con().TextAt(8, 30, 10), "60601-1234");
  EXPECT_EQ(TextAt(9, 30, 35), "A    Family");
  EXPECT_EQ(TextAt(11, 21, 16), "(312) 555-1234");
  EXPECT_EQ(con().TextAt(21, 10, 67),
            "F1 - End Session, F2 - Start Over, F3 - Add, F4 - Erase, F5 - Appt.");
  EXPECT_EQ(con().TextAt(22, 14, 57), "F6 - Toggle Index, F8 - Previous, F9 - Next, F10 - Delete");
  EXPECT_TRUE(AtLinePrompt());
  EXPECT_EQ(con().GetCell(19, 10).attr, Attr(12, 9));
  // The cursor is hidden at the line prompt but visible at the search prompt, so a run that stops
  // can be told apart by it.
  EXPECT_FALSE(con().CursorVisible());
  EXPECT_EQ(ctx().CurrentName, "John Smith");
  EXPECT_EQ(con().Bells(), 0);
}

TEST_F(CardSessionTest, ASearchFindsTheFirstCardAtOrAfterTheTextInEitherView) {
  struct Case {
    const char* view;
    std::string typed;
    std::string found;
  };
  // A search lands on the first card whose key is not before the text, with case ignored. By full
  // name "Jz" sorts after "John Smith", so Zed Adams is next. By surname "a" finds Zed Adams
  // through "Adams", and an empty text finds Bob, whose empty surname key sorts before the others.
  const Case cases[] = {
      {"AssocName", "car", "Carl Jones"},  {"AssocName", "", "Anne Brown"},
      {"AssocName", "JOHN", "John Smith"}, {"AssocName", "Jz", "Zed Adams"},
      {"Alpha", "Sm", "John Smith"},       {"Alpha", "", "Bob"},
      {"Alpha", "a", "Zed Adams"},         {"Alpha", "BROWN", "Anne Brown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.view) + " " + c.typed);
    ctx().isam.SetIndex(kNames, c.view);
    Type(c.typed + "\r");
    RunUntilKeysRunOut();
    EXPECT_EQ(NameShown(), c.found);
    EXPECT_EQ(con().Bells(), 0);
    // The same text passed to the session is used without a prompt.
    RunUntilKeysRunOut(c.typed.empty() ? "" : Upper(c.typed));
    // An empty text counts as no text: the session then prompts as usual and there is no found
    // card to compare.
    if (!c.typed.empty()) {
      EXPECT_EQ(NameShown(), c.found);
    }
  }
  ctx().isam.SetIndex(kNames, "Alpha");
  RunUntilKeysRunOut("SMI");
  EXPECT_EQ(TextAt(1, 38, 20), "Edit   Surname");
  // Enter at the line prompt leaves the card for the search prompt. If the session used the passed
  // text again there, John Smith would come back and the name field would not be empty.
  Type("\r");  // back to the search prompt: the text was used once
  RunUntilKeysRunOut("SMI");
  EXPECT_EQ(NameShown(), "");
  EXPECT_TRUE(CursorAt(2, 30));
}

TEST_F(CardSessionTest, ASearchPastTheLastCardBeepsAndPromptsAgain) {
  Type("zz\r");
  RunUntilKeysRunOut();
  EXPECT_EQ(con().Bells(), 1);
  EXPECT_EQ(NameShown(), "");
  EXPECT_TRUE(CursorAt(2, 30));
  EXPECT_FALSE(AtLinePrompt());

  // A world of its own is needed because the fixture's file holds cards. Of the five bells one
  // belongs to the failed search and two to each of F9 and F8, which run off one end, turn to the
  // other and find nothing there either.
  testing::World empty;  // no cards at all
  empty.con().Type("\r");
  empty.con().Keys({k::F(9), k::F(8)});
  EXPECT_TRUE(testing::StopsForAKey([&] { NameSession(empty.ctx(), ""); }));
  EXPECT_EQ(empty.con().Bells(), 5) << "the search, then F9 and F8 past both ends of nothing";
  EXPECT_TRUE(empty.con().CursorVisible());
}

TEST_F(CardSessionTest, BrowsingTheSurnameViewWrapsWithABellAtEitherEnd) {
  ctx().isam.SetIndex(kNames, "Alpha");
  struct Case {
    std::vector<Key> keys;
    std::string shown;
    int bells;
  };
  const Key f8 = k::F(8), f9 = k::F(9);
  // The surname order is Bob (no key), Zed Adams, Anne Brown, Carl Jones, John Smith. Four F9 from
  // Bob reach John Smith silently, and the fifth passes the end, rings and shows Bob. F8 from Bob
  // rings on its way round to John Smith, and a second F8 steps on to Carl Jones without another
  // bell.
  const Case cases[] = {
      {{}, "Bob", 0},
      {{f9}, "Zed Adams", 0},
      {{f9, f9, f9, f9}, "John Smith", 0},
      {{f9, f9, f9, f9, f9}, "Bob", 1},
      {{f8}, "John Smith", 1},
      {{f8, f8}, "Carl Jones", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // The empty search puts each case on Bob, the first card of the view, so the steps are counted
    // from a known place.
    Type("\r");
    for (Key key : c.keys) Press(key);
    RunUntilKeysRunOut();
    EXPECT_EQ(NameShown(), c.shown);
    EXPECT_EQ(con().Bells(), c.bells);
    EXPECT_TRUE(AtLinePrompt());
  }
  // F8 and F9 at the search prompt step from where the last card was.
  Type("\r");
  // F2 clears the screen but not the position in the file: Bob was shown, so F9 gives Zed Adams,
  // the card after him.
  Keys({k::F(2), k::F(9)});
  RunUntilKeysRunOut();
  EXPECT_EQ(NameShown(), "Zed Adams");
}

// Changes line `letter` of John Smith's card with the keys of `typed`.
struct LineCase {
  char letter;
  std::vector<Key> keys;
  // A pointer to the member lets one loop compare whichever column the line changes; row and col
  // below say where the same value appears on the screen.
  std::string store::NameRecord::*field;
  std::string stored;
  int row, col;
  std::string shown;
  int bells = 0;
};

std::vector<Key> Typed(std::string_view text) {
  std::vector<Key> keys;
  // The cast keeps accented bytes such as \x82 positive; where char is signed they would otherwise
  // become negative key codes.
  for (char ch : text) keys.push_back(Key::Char(static_cast<unsigned char>(ch)));
  return keys;
}
// Joins texts and single keys into one script. The arguments must alternate, beginning with a
// text, because what follows a key is passed on as a new text: Typed("1", k::AltH, " ") gives 1,
// ALT+H, space. When a script has to begin with a key, an empty text goes first.
template <class... More>
std::vector<Key> Typed(std::string_view text, Key key, More... more) {
  // With one argument left this picks the plain overload above, which ends the recursion.
  std::vector<Key> keys = Typed(text);
  keys.push_back(key);
  // The test must be made at compile time: after the last key the pack is empty, and there is no
  // Typed without arguments to call.
  if constexpr (sizeof...(more) > 0) {
    std::vector<Key> rest = Typed(more...);
    keys.insert(keys.end(), rest.begin(), rest.end());
  }
  return keys;
}

TEST(CardSessionLines, EachLineIsChangedStoredAndShownAgain) {
  using R = store::NameRecord;
  const std::string line = "\xC4";
  // The letters work in either case. F4 empties a field and stores it without Enter. A refused
  // number rings once and the line is read again: "6060" has four digits, then "60602-1234" is
  // stored as 606021234 and shown with its dash. ALT+H in the middle of a zip or phone drops the
  // digits typed so far and keeps the stored value, while "Note" in a comment line is stored.
  const LineCase cases[] = {
      {'c', Typed("1 Main St\r"), &R::STREET, "1 Main St", 4, 30, "1 Main St"},
      {'f', Typed("", k::F(4)), &R::STATE, "", 7, 30, ""},
      {'F', Typed("ny\r"), &R::STATE, "NY", 7, 30, "NY"},
      {'g', Typed("60601\r"), &R::ZIP, "60601", 8, 30, "60601"},
      {'g', Typed("6060\r60602-1234\r"), &R::ZIP, "606021234", 8, 30, "60602-1234", 1},
      {'g', Typed("\\\r"), &R::ZIP, "", 8, 30, ""},
      {'g', Typed("", k::F(4)), &R::ZIP, "", 8, 30, ""},
      {'g', Typed("1", k::AltH, " "), &R::ZIP, "606011234", 8, 30, "60601-1234"},
      {'h', Typed("a\r"), &R::GROUP, "a", 9, 30, "a    Small a"},
      {'h', Typed("1\r", k::Backspace, "B\r"), &R::GROUP, "B", 9, 30, "B    Friends", 2},
      {'h', Typed("", k::F(4)), &R::GROUP, "", 9, 30, ""},
      {'i', Typed("555-1234\r"), &R::WORK, "5551234", 11, 21, "     555" + line + "1234"},
      {'I', Typed("12\r5551234\r"), &R::WORK, "5551234", 11, 21, "     555" + line + "1234", 1},
      // An empty entry keeps the stored value and shows it again; a text
      // without a digit is refused like any other bad entry.
      {'i', Typed("\r"), &R::WORK, "3125551234", 11, 21, "(312) 555-1234"},
      {'i', Typed("   \r"), &R::WORK, "3125551234", 11, 21, "(312) 555-1234"},
      {'i', Typed("n/a\r\r"), &R::WORK, "3125551234", 11, 21, "(312) 555-1234", 1},
      {'i', Typed("12\r\r"), &R::WORK, "3125551234", 11, 21, "(312) 555-1234", 1},
      {'g', Typed("\r"), &R::ZIP, "606011234", 8, 30, "60601-1234"},
      {'g', Typed("n/a\r\r"), &R::ZIP, "606011234", 8, 30, "60601-1234", 1},
      // Every usual way of writing a number fits the entry.
      {'i', Typed("(312) 555-1234\r"), &R::WORK, "3125551234", 11, 21, "(312) 555-1234"},
      {'i', Typed("312.555.1234\r"), &R::WORK, "3125551234", 11, 21, "(312) 555-1234"},
      {'i', Typed("+1 312 555 1234\r\r"), &R::WORK, "3125551234", 11, 21, "(312) 555-1234", 1},
      {'N', Typed("(800) 555-1234\r"), &R::BEEPER, "8005551234", 13, 63, "(800) 555-1234"},
      {'i', Typed("", k::F(4)), &R::WORK, "", 11, 21, ""},
      {'i', Typed("99", k::AltH, " "), &R::WORK, "3125551234", 11, 21, "(312) 555-1234"},
      {'n', Typed("8005551234\r"), &R::BEEPER, "8005551234", 13, 63, "(800) 555-1234"},
      {'q', Typed("Likes tea\r"), &R::COMMENT3, "Likes tea", 17, 25, "Likes tea"},
      {'o', Typed("Note", k::AltH, " "), &R::COMMENT1, "Note", 15, 25, "Note"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter) + " -> " + c.stored);
    // Each case gets its own files, so it starts from the untouched card and no case depends on
    // the one before it.
    testing::World world;
    testing::AddCards(world.ctx(), testing::kFiveCards);
    // Small letters are groups of their own beside the capitals. Slot 27 is the one group "a"
    // takes its description from, which the row storing "a" expects on the screen.
    world.ctx().GroupTable[27].DESC = "Small a";
    world.con().Type("john\r");
    world.con().Type(std::string(1, c.letter));
    for (Key key : c.keys) world.con().Key(key);
    ASSERT_TRUE(testing::StopsForAKey([&] { NameSession(world.ctx(), ""); })) << world.Screen();
    EXPECT_EQ(world.con().TextAt(19, 10, 31), " Enter Line Number to Change : ");
    EXPECT_EQ(world.con().Bells(), c.bells);
    const bool phone = c.letter >= 'I' && c.letter <= 'N';
    const bool small_phone = c.letter >= 'i' && c.letter <= 'n';
    // Phones are compared over 16 columns because a second column of fields stands to their right:
    // 36 columns from column 21 would reach column 56 and take in the label that begins at column
    // 44 of row 12.
    EXPECT_EQ(RTrim(world.con().TextAt(c.row, c.col, phone || small_phone ? 16 : 36)), c.shown);

    auto cards = testing::ReadCards(world.ctx());
    ASSERT_EQ(cards.size(), 5u);
    // The cards come back in order of full name, so John Smith is the fourth of five. The
    // assertion on his name stops the case if that order or the test cards ever change, before a
    // wrong card is compared.
    const store::NameRecord& john = cards[3];
    ASSERT_EQ(RTrim(john.NAME), "John Smith");
    EXPECT_EQ(RTrim(john.*c.field), c.stored);
    // None of these lines is the name line, so the surname key must come through the rewriting of
    // the record unchanged.
    EXPECT_EQ(john.EXT, "Smith     ");
  }
}

TEST_F(CardSessionTest, NameLineKeepsOrReplacesTheSurnameKey) {
  struct Case {
    std::vector<Key> keys;
    std::string name, key;
  };
  // Each change starts from the card the one before left.
  const Case cases[] = {
      {Typed("Jon *Smyth\r"), "Jon Smyth", "Smyth"},         // typed over "John Smith"
      {Typed("", k::Home, "Jan\r"), "Jan Smyth", "Smyth"},     // no "*": the key stays
      {Typed("", k::End, " Jr*\r"), "Jan Smyth Jr", ""},       // nothing after the "*"
      // Accented letters stay; the blank after the "*" is no part of the key.
      {Typed("Jos\x82 * M\x81ller\r"), "Jos\x82  M\x81ller", "M\x81ller"},
  };
  std::string current = "john";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The search needs the name the previous case stored, since the card is no longer found under
    // its old one; the "a" then opens the name line.
    Type(current + "\ra");
    for (Key key : c.keys) Press(key);
    RunUntilKeysRunOut();
    EXPECT_EQ(NameShown(), c.name);
    EXPECT_EQ(RTrim(CardNamed(c.name).EXT), c.key);
    current = c.name;
  }
}

TEST_F(CardSessionTest, AnEmptyNameIsRefusedUntilANameIsGiven) {
  Type("john\ra");
  // F4 ends the line with an empty name. On other lines that is stored as it is, but a card must
  // keep a name, so here it is refused and the line is read again.
  Press(k::F(4));
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(18, 30, 19), "You must use a NAME");
  EXPECT_EQ(con().Bells(), 1);
  EXPECT_EQ(NameShown(), "John Smith") << "the stored name is shown again";
  EXPECT_TRUE(CursorAt(2, 30));

  // A name that cleans to nothing is refused the same way.
  for (const char* name : {"*", "**", " * "}) {
    SCOPED_TRACE(name);
    con().ResetBells();
    Type("john\ra");
    for (int i = 0; i < 10; ++i) Press(k::Del);  // "John Smith" goes
    Type(std::string(name) + "\r");
    RunUntilKeysRunOut();
    EXPECT_EQ(con().TextAt(18, 30, 19), "You must use a NAME");
    EXPECT_EQ(con().Bells(), 1);
    EXPECT_EQ(NameShown(), "John Smith");
    EXPECT_TRUE(CursorAt(2, 30));
    // The refusal leaves the key alone too, although a "*" with nothing after it empties the key
    // when the rest of the name is accepted.
    EXPECT_EQ(CardNamed("John Smith").EXT, "Smith     ");
  }

  Type("john\ra");
  Press(k::F(4));
  Type("\r");  // the stored name, accepted as it is
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(18, 30, 19), Blanks(19)) << "cleared by the accepted line";
  EXPECT_TRUE(AtLinePrompt());
  // The accepted name has no "*" in it, so it says nothing about the key and the old one stays.
  EXPECT_EQ(CardNamed("John Smith").EXT, "Smith     ");
}

TEST_F(CardSessionTest, KeysThatMeanNothingHereBeepAndChangeNothing) {
  // At the line prompt.
  for (Key key : {k::Esc, k::AltH, Key::Char('r'), Key::Char('5'), k::F(7), k::Down}) {
    SCOPED_TRACE(platform::KeyName(key));
    Type("john\r");
    Press(key);
    RunUntilKeysRunOut();
    EXPECT_EQ(con().Bells(), 1);
    EXPECT_TRUE(AtLinePrompt());
  }
  // While a line is changed: the line is read again with what was typed.
  for (Key key : {k::F(5), k::F(7), k::Up, k::Down, k::AltV}) {
    SCOPED_TRACE(platform::KeyName(key));
    Type("john\rc12 Oak");
    Press(key);
    RunUntilKeysRunOut();
    EXPECT_EQ(con().Bells(), 1);
    EXPECT_TRUE(CursorAt(4, 30)) << "the street is read again";
    EXPECT_EQ(RTrim(CardNamed("John Smith").STREET), "");
  }
  // Down alone stores nothing, as the loop has shown. The Enter after it stores the whole "12
  // Oak", which proves that the second reading began with the typed text and not with the empty
  // stored street.
  Type("john\rc12 Oak");
  Press(k::Down);
  Type("\r");
  RunUntilKeysRunOut();
  EXPECT_EQ(RTrim(CardNamed("John Smith").STREET), "12 Oak") << "the typed text was kept";
}

// A refused zip or phone entry on a stored card: the value the card holds
// is shown again in place of the digits typed over it (the phone's message
// stays), and the card is unchanged.
TEST_F(CardSessionTest, ARefusedNumberShowsTheStoredOneAgain) {
  struct Case {
    const char* keys;  // after the search for John Smith
    int row, col;
    const char* shown;
    bool message;
  };
  const Case cases[] = {
      {"i12\r", 11, 21, "(312) 555-1234", true},
      {"i555-12\r", 11, 21, "(312) 555-1234", true},
      {"g12\r", 8, 30, "60601-1234", false},
      {"j12\r", 12, 21, "", true},  // an empty field stays empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Type("john\r");
    Type(c.keys);
    RunUntilKeysRunOut();
    // The whole width of 17 is compared, blanks included, so that any typed digit left beside the
    // stored number would be noticed.
    EXPECT_EQ(con().TextAt(c.row, c.col, 17), Pad(c.shown, 17)) << con().Screen();
    // The message belongs to the phone lines; a refused zip only rings.
    EXPECT_EQ(con().TextAt(10, 35, 15), c.message ? "Invalid Format " : Blanks(15));
    EXPECT_EQ(con().Bells(), 1);
    EXPECT_TRUE(CursorAt(c.row, c.col)) << "the line is read again";
    Press(k::Esc);
    // This is a new session, so Esc is read at the search prompt. Run, unlike the runs above,
    // needs the session to return by itself.
    Run();
    const store::NameRecord card = CardNamed("John Smith");
    EXPECT_EQ(card.WORK, "3125551234");
    EXPECT_EQ(card.HOME, Blanks(10));
    EXPECT_EQ(card.ZIP, "606011234");
  }
}

TEST_F(CardSessionTest, KeysEndingALineLeaveTheCardAndActAsAtThePrompt) {
  Type("john\rc12 Oak");
  Press(k::F(8));  // ends the line: the previous card
  RunUntilKeysRunOut();
  EXPECT_EQ(NameShown(), "Carl Jones");
  // The half-typed street is dropped, not stored on the way out, when a key other than Enter ends
  // the line.
  EXPECT_EQ(RTrim(CardNamed("John Smith").STREET), "");

  Type("john\rc12 Oak");
  Press(k::F(2));
  RunUntilKeysRunOut();
  EXPECT_TRUE(CursorAt(2, 30)) << "a new search";
  EXPECT_EQ(RTrim(ctx().CardBuffer.NAME), "");

  Type("john\rc12 Oak");
  Press(k::Esc);
  Run();
  EXPECT_EQ(RTrim(CardNamed("John Smith").STREET), "");
}

TEST_F(CardSessionTest, F10DeletesTheCardAndF9ThenShowsTheOneThatFollowed) {
  Type("carl\r");
  Press(k::F(10));
  RunUntilKeysRunOut();
  EXPECT_TRUE(CursorAt(2, 30));
  EXPECT_EQ(testing::NamesOf(testing::ReadCards(ctx())),
            (std::vector<std::string>{"Anne Brown", "Bob", "John Smith", "Zed Adams"}));

  // Both the search and F9 follow the current view, and the expected neighbours below are those of
  // the Full Name order.
  ctx().isam.SetIndex(kNames, "AssocName");
  Type("bob\r");
  Press(k::F(10));
  Press(k::F(9));
  RunUntilKeysRunOut();
  // Carl Jones, deleted above, would have stood between Bob and John Smith. The delete returns to
  // the search prompt but keeps the place in the file, so F9 shows the card that followed and does
  // not skip it.
  EXPECT_EQ(NameShown(), "John Smith");
  Type("anne\r");
  Press(k::F(10));
  Press(k::F(9));
  RunUntilKeysRunOut();
  EXPECT_EQ(NameShown(), "John Smith") << "after the first card";
}

class ArchiveTest : public CardSessionTest {
 protected:
  // The session opens and closes the archive itself, so both helpers close it again before they
  // give control back.
  void Archive(const std::vector<testing::Card>& cards) {
    store::OpenArchive(ctx().isam);
    testing::AddCards(ctx(), store::kArchiveChannel, cards);
    store::CloseArchive(ctx().isam);
  }
  std::vector<std::string> Archived() {
    store::OpenArchive(ctx().isam);
    auto names = testing::NamesOf(testing::ReadCards(ctx(), "AssocName", store::kArchiveChannel));
    store::CloseArchive(ctx().isam);
    return names;
  }
};

TEST_F(ArchiveTest, AltF10DeletesTheCardAndOneArchivedCopy) {
  Archive({{"John Smith"}, {"Anne Brown"}, {"John Smith"}});
  Type("john\r");
  Press(k::AltF10);
  RunUntilKeysRunOut();
  EXPECT_TRUE(CursorAt(2, 30));
  EXPECT_FALSE(ctx().isam.IsOpen(store::kArchiveChannel));
  EXPECT_EQ(testing::ReadCards(ctx()).size(), 4u);
  // The archive held two copies named John Smith and one is left: one deleted card takes one copy
  // with it.
  EXPECT_EQ(Archived(), (std::vector<std::string>{"Anne Brown", "John Smith"}));

  Type("bob\r");  // no archived copy: the archive keeps its cards
  Press(k::AltF10);
  RunUntilKeysRunOut();
  EXPECT_EQ(Archived(), (std::vector<std::string>{"Anne Brown", "John Smith"}));
  EXPECT_EQ(testing::ReadCards(ctx()).size(), 3u);
}

// The copy removed has exactly the card's NAME: a card whose name differs
// only in case is another card, even when it comes first.
TEST_F(ArchiveTest, AltF10RemovesOnlyTheCopyOfExactlyThatName) {
  // The index ignores case, so a lookup of "John Smith" meets the copies in capitals and small
  // letters first, and the names must then be compared exactly. The different phone numbers show
  // which copy went; "John Smithe" guards against a match on the beginning of the name.
  Archive({{"JOHN SMITH", "", "A", "5550001"}, {"john smith", "", "A", "5550002"},
           {"John Smith", "", "A", "5550003"}, {"John Smithe"}});
  Type("john\r");
  Press(k::AltF10);
  RunUntilKeysRunOut();
  store::OpenArchive(ctx().isam);
  auto left = testing::ReadCards(ctx(), "AssocName", store::kArchiveChannel);
  store::CloseArchive(ctx().isam);
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(RTrim(left[0].NAME) + " " + RTrim(left[0].WORK), "JOHN SMITH 5550001");
  EXPECT_EQ(RTrim(left[1].NAME) + " " + RTrim(left[1].WORK), "john smith 5550002");
  EXPECT_EQ(RTrim(left[2].NAME), "John Smithe");

  Type("anne\r");  // no copy of that name in any case: the archive stays
  Press(k::AltF10);
  RunUntilKeysRunOut();
  EXPECT_EQ(Archived().size(), 3u);
}

// Of two cards of one NAME, each with a copy of its own, ALT+F10 removes
// the shown card's copy (and its row of CopyOf) and leaves the other's; a
// card without a copy of its own takes none of another card's.
TEST_F(ArchiveTest, AltF10RemovesTheCardsOwnCopyOnly) {
  testing::AddCards(ctx(), {{"Dup Name", "", "A", "5550001"}, {"Dup Name", "", "A", "5550002"}});
  store::OpenArchive(ctx().isam);
  // The walk needs each card's record id as well as its contents: the two cards have the same
  // NAME, and Add ties each copy to its own card by that id.
  ctx().isam.SetIndex(kNames, "");
  for (ctx().isam.MoveFirst(kNames); !ctx().isam.AtEnd(kNames); ctx().isam.MoveNext(kNames)) {
    store::NameRecord card;
    store::Retrieve(ctx().isam, kNames, card);
    if (RTrim(card.NAME) == "Dup Name") ArchivedCopies(ctx().isam).Add(card, ctx().isam.CurrentRecordId(kNames));
  }
  store::CloseArchive(ctx().isam);
  // Gives the phone number of each copy left and the number of CopyOf rows in one list, so a copy
  // removed without its row, or a row without its copy, fails the same comparison.
  auto archived = [&] {
    store::OpenArchive(ctx().isam);
    std::vector<std::string> works;
    for (const store::NameRecord& c : testing::ReadCards(ctx(), "AssocName", store::kArchiveChannel)) {
      works.push_back(RTrim(c.WORK));
    }
    works.push_back(std::to_string(ctx().isam.RecordCount(store::kCopyOfChannel)) + " rows");
    store::CloseArchive(ctx().isam);
    return works;
  };

  Type("dup\r");
  Press(k::F(9));  // the second of them, 555-0002
  Press(k::AltF10);
  RunUntilKeysRunOut();
  EXPECT_EQ(archived(), (std::vector<std::string>{"5550001", "1 rows"}));

  testing::AddCards(ctx(), {{"Dup Name", "", "A", "5550003"}});  // a new card, without a copy
  Type("dup\r");
  Press(k::F(9));  // the next card of that name, 555-0003
  Press(k::AltF10);
  RunUntilKeysRunOut();
  // Nothing ties a copy to 555-0003. Falling back on the name would have taken the copy of
  // 555-0001, whose card is still in the file.
  EXPECT_EQ(archived(), (std::vector<std::string>{"5550001", "1 rows"}));
  std::vector<std::string> left;
  for (const store::NameRecord& c : testing::ReadCards(ctx())) left.push_back(RTrim(c.NAME) + " " + RTrim(c.WORK));
  EXPECT_EQ(left, (std::vector<std::string>{"Anne Brown ", "Bob ", "Carl Jones ", "Dup Name 5550001",
                                            "John Smith 3125551234", "Zed Adams "}));
}

TEST_F(ArchiveTest, AnEmptyArchiveIsDeletedAsAFile) {
  Archive({{"Anne Brown"}});
  Type("anne\r");
  Press(k::AltF10);
  RunUntilKeysRunOut();
  // Removing the last copy leaves an empty file behind. It is the next ALT+F10, finding no cards
  // in the archive, that deletes it.
  EXPECT_TRUE(platform::FileExists("Archive.MDB")) << "it held a card";
  EXPECT_TRUE(Archived().empty());

  Type("bob\r");
  Press(k::AltF10);
  RunUntilKeysRunOut();
  EXPECT_FALSE(platform::FileExists("Archive.MDB"));
  EXPECT_FALSE(ctx().isam.IsOpen(store::kArchiveChannel));

  Type("carl\r");  // no archive at all: none is left behind
  Press(k::AltF10);
  RunUntilKeysRunOut();
  EXPECT_FALSE(platform::FileExists("Archive.MDB"));
  EXPECT_EQ(testing::NamesOf(testing::ReadCards(ctx())),
            (std::vector<std::string>{"John Smith", "Zed Adams"}));
}

TEST_F(ArchiveTest, AnArchivedCopyThatCannotBeRemovedIsReportedNotPassedOver) {
  Archive({{"John Smith"}});
  // Another program in the middle of a change of Archive.MDB: the removal
  // of the copy cannot be made while it writes, once the wait for it is
  // over (a reader would only make the commit wait).
  engine::Isam other;
  store::OpenArchive(other);
  engine::Record held;
  other.MoveFirst(store::kArchiveChannel);
  other.Retrieve(store::kArchiveChannel, held);
  // The update is begun and deliberately not committed, so this second engine holds the file until
  // Abandon below.
  other.Update(store::kArchiveChannel, held);
  // Without any patience the session gives up at once, and the test does not sit through the usual
  // wait.
  ctx().isam.SetPatience(std::chrono::milliseconds(0));

  Type("john\r");
  Press(k::AltF10);
  // The session is called directly because the error has to reach the test. The archive must be
  // closed even on this way out, and the copy must still be there once the other engine lets go.
  EXPECT_THROW(NameSession(ctx(), ""), platform::ProgramError);
  EXPECT_FALSE(ctx().isam.IsOpen(store::kArchiveChannel));
  other.Abandon();
  EXPECT_EQ(Archived(), (std::vector<std::string>{"John Smith"}));
}

TEST_F(CardSessionTest, F6SwitchesTheViewAndActsOnTheCardStillShown) {
  Press(k::F(6));  // at the search prompt
  RunUntilKeysRunOut();
  EXPECT_EQ(TextAt(1, 38, 20), "Edit   Surname");
  EXPECT_EQ(ctx().isam.GetIndex(kNames), "Alpha");

  ctx().isam.SetIndex(kNames, "AssocName");
  Type("john\r");
  Press(k::F(6));
  RunUntilKeysRunOut();
  EXPECT_EQ(TextAt(1, 38, 20), "Edit   Surname");
  EXPECT_EQ(NameShown(), "John Smith") << "the card stays on the screen";
  EXPECT_TRUE(AtLinePrompt());

  struct Case {
    Key key;
    std::string shown;
    int bells;  // F8 passes the beginning on its way to the last card
  };
  // Carl Jones is on the screen, and by full name his neighbours are Bob and John Smith. The keys
  // show neither: switching the view puts the position before its first card, so F9 gives Anne
  // Brown, and F8 runs off the beginning, rings and comes round to Zed Adams.
  for (const Case& c : {Case{k::F(9), "Anne Brown", 0}, Case{k::F(8), "Zed Adams", 1}}) {
    ctx().isam.SetIndex(kNames, "Alpha");
    Type("jones\r");
    Press(k::F(6));  // back to the Full Name view, before its first card
    Press(c.key);
    RunUntilKeysRunOut();
    EXPECT_EQ(TextAt(1, 38, 20), "Edit   Full Name");
    EXPECT_EQ(NameShown(), c.shown);
    EXPECT_EQ(con().Bells(), c.bells);
  }

  // A line changed after F6 is written to the card on the screen.
  ctx().isam.SetIndex(kNames, "AssocName");
  Type("john\r");
  Press(k::F(6));
  Type("c9 Elm\r");
  RunUntilKeysRunOut();
  EXPECT_EQ(RTrim(CardNamed("John Smith").STREET), "9 Elm");
  // Bob is the first card of the Surname view that F6 switched to, so he is the likely victim if
  // the change followed the file position instead of the card shown.
  EXPECT_EQ(RTrim(CardNamed("Bob").STREET), "");

  Type("john\r");
  Press(k::F(6));
  Press(k::F(10));
  RunUntilKeysRunOut();
  EXPECT_EQ(testing::NamesOf(testing::ReadCards(ctx())),
            (std::vector<std::string>{"Anne Brown", "Bob", "Carl Jones", "Zed Adams"}));
}

TEST_F(CardSessionTest, AltF6HighlightsTheSurname) {
  Type("john\r");
  Press(k::AltF6);
  RunUntilKeysRunOut();
  // The name starts at column 30 and "John " takes five columns, so the surname starts at 35. The
  // first name keeps the ordinary colours.
  EXPECT_EQ(con().TextAt(2, 35, 5), "Smith");
  EXPECT_EQ(con().GetCell(2, 35).attr, Attr(12, 1));
  EXPECT_EQ(con().GetCell(2, 30).attr, Attr(14, 1));
  EXPECT_TRUE(AtLinePrompt());

  Type("bob\r");  // no surname key: nothing changes
  Press(k::AltF6);
  RunUntilKeysRunOut();
  EXPECT_EQ(con().GetCell(2, 30).attr, Attr(14, 1));
}

TEST_F(CardSessionTest, AltGOpensTheGroupsOverTheCard) {
  Type("john\r");
  Press(k::AltG);
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(3, 52, 13), "Review Groups");
  Type("john\r");
  Keys({k::AltG, k::Esc});
  RunUntilKeysRunOut();
  EXPECT_TRUE(AtLinePrompt());
  EXPECT_EQ(TextAt(9, 30, 35), "A    Family") << "the card comes back";
}

TEST_F(CardSessionTest, F5MakesAnAppointmentForTheCard) {
  Type("john\r");
  Press(k::F(5));
  Type("12222026\r0\r\r\r");  // date, no time, lead, kind: the event is the name
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(1, 8, 12), "Appointments");
  EXPECT_EQ(TextAt(12, 17, 50), "John Smith");
  EXPECT_TRUE(CursorAt(14, 17)) << "straight to Comment #1";

  // The run above stopped before F7 and stored nothing, so this one repeats the entry to the end:
  // F7 stores it, and F1 leaves the appointments for the card. That is why one record is expected
  // below.
  Type("john\r");
  Press(k::F(5));
  Type("12222026\r0\r\r\rCall back");
  Keys({k::F(7), k::F(1)});
  RunUntilKeysRunOut();
  EXPECT_EQ(TextAt(1, 38, 20), "Edit   Full Name");
  EXPECT_EQ(NameShown(), "John Smith");
  EXPECT_TRUE(AtLinePrompt());
  EXPECT_EQ(ctx().SessionMode, " Edit ");
  EXPECT_EQ(ctx().DocumentFlag, 0);

  ctx().isam.SetIndex(store::kTimeChannel, "CalDate");
  ctx().isam.MoveFirst(store::kTimeChannel);
  ASSERT_FALSE(ctx().isam.AtEnd(store::kTimeChannel));
  store::AppointmentRecord r;
  store::Retrieve(ctx().isam, store::kTimeChannel, r);
  EXPECT_EQ(RTrim(r.EVENT), "John Smith");
  EXPECT_EQ(RTrim(r.COMMENT1), "Call back");
  EXPECT_EQ(r.MERIDIAN, " ");
  EXPECT_EQ(ctx().isam.RecordCount(store::kTimeChannel), 1);
}

TEST_F(CardSessionTest, F5AfterTheAddScreenStillMakesAnOrdinaryEntry) {
  // With the flag still at -1 the appointment would be taken for a documented contact and get the
  // kind "D", so the session has to reset it before F5 hands over.
  Keys({k::F(3), k::F(3)});  // the add screen leaves DocumentFlag set
  Type("john\r");
  Press(k::F(5));
  Type("12232026\r0\r\r\rLater");
  Keys({k::F(7), k::F(1)});
  RunUntilKeysRunOut();
  EXPECT_TRUE(AtLinePrompt());
  ctx().isam.SetIndex(store::kTimeChannel, "CalDate");
  ctx().isam.MoveFirst(store::kTimeChannel);
  ASSERT_FALSE(ctx().isam.AtEnd(store::kTimeChannel));
  store::AppointmentRecord r;
  store::Retrieve(ctx().isam, store::kTimeChannel, r);
  EXPECT_EQ(r.MERIDIAN, " ");
  EXPECT_EQ(r.DATE, SerialOf(2026, 12, 23));
  EXPECT_EQ(RTrim(r.COMMENT1), "Later");
}

TEST_F(CardSessionTest, AltF5RecordsADocumentedContactAndComesBack) {
  Type("anne\r");
  Press(k::AltF5);
  Type("Met at the fair");
  // Unlike F5, this asks for no date, time or kind: the entry takes today's date and the card's
  // name, and F7 alone both stores it and returns to the card.
  Press(k::F(7));
  RunUntilKeysRunOut();
  EXPECT_EQ(NameShown(), "Anne Brown");
  EXPECT_TRUE(AtLinePrompt());
  EXPECT_EQ(ctx().DocumentFlag, 0);

  ctx().isam.SetIndex(store::kTimeChannel, "CalDate");
  ctx().isam.MoveFirst(store::kTimeChannel);
  ASSERT_FALSE(ctx().isam.AtEnd(store::kTimeChannel));
  store::AppointmentRecord r;
  store::Retrieve(ctx().isam, store::kTimeChannel, r);
  EXPECT_EQ(r.MERIDIAN, "D");
  EXPECT_EQ(RTrim(r.EVENT), "Anne Brown");
  EXPECT_EQ(RTrim(r.COMMENT1), "Met at the fair");
  EXPECT_EQ(r.DATE, SerialOf(2026, 12, 22));
  EXPECT_EQ(ctx().isam.RecordCount(store::kTimeChannel), 1);
}

TEST_F(CardSessionTest, F2F3AndF1MoveBetweenTheModesAndLeaveCleanly) {
  Type("john\r");
  Press(k::F(3));
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(1, 38, 3), "Add");
  EXPECT_EQ(con().GetCell(1, 1).attr, Attr(15, 12));
  EXPECT_EQ(ctx().SessionMode, " Add ");
  EXPECT_EQ(NameShown(), "") << "the add screen starts from an empty card";

  Type("john\r");
  // The second F3 comes back to an empty search prompt, not to the card that was shown before the
  // add screen.
  Keys({k::F(3), k::F(3)});
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(1, 38, 4), "Edit");
  EXPECT_TRUE(CursorAt(2, 30));

  RunUntilKeysRunOut("", 3);  // LastKey 3 on entry: add mode
  EXPECT_EQ(ctx().SessionMode, " Add ");

  // F1 works at the line prompt and Esc at the search prompt; Run needs the session to return in
  // both cases without asking for another key.
  Type("john\r");
  Press(k::F(1));
  Run();
  Press(k::Esc);  // at the search prompt
  Run();
}

TEST_F(CardSessionTest, AnotherIndexLeftByAnEarlierScreenGivesWayToTheFullNameView) {
  // ZipCode is neither of the two views. A search for "bob" in it would compare the text with zip
  // codes, so the session has to choose a view before it prompts.
  ctx().isam.SetIndex(kNames, "ZipCode");
  Type("bob\r");
  RunUntilKeysRunOut();
  EXPECT_EQ(NameShown(), "Bob");
  EXPECT_EQ(TextAt(1, 38, 20), "Edit   Full Name");
}

}  // namespace
}  // namespace pelm
