// The rules of a name card: tables of names, phones and zips, the phone
// and zip entry on the headless console, group letters, and the commit of
// a new card into table "Names".
#include "model/card_rules.h"

#include <gtest/gtest.h>

#include "model/text.h"
#include "names/card_fields.h"
#include "names/cards.h"
#include "platform/keys.h"
#include "support/bare_context.h"
#include "support/world.h"

namespace pelm {
namespace {

namespace k = platform::keys;
using testing::StopsForAKey;

// --- Names and surname keys --------------------------------------------------

struct NameCase {
  std::string typed, name, key;
};

// The first "*" marks where the surname begins. The key is copied from the text behind it, so a
// later "*" stays in the key, while the name loses each of them: "*Lee *Kim" gives the name "Lee
// Kim" and the key "Lee *Kim". The key is cut at 10 characters, which makes "O'Brien-Smythe" into
// "O'Brien-Sm", and a name without a "*" has a blank key.
TEST(NameRules, CleanNameAndSurnameKey) {
  // The "*" is the 30th character, so only the characters 31 to 35 are left for the key: "ABCDE",
  // five letters although the key has room for ten. The name itself still gets all seven letters
  // here.
  const std::string at30 = std::string(29, 'x') + "*ABCDEFG";  // 37 characters
  const NameCase cases[] = {
      {"John *Smith", "John Smith", "Smith"},
      {"Anne *O'Brien-Smythe", "Anne O'Brien-Smythe", "O'Brien-Sm"},
      {"*Lee *Kim", "Lee Kim", "Lee *Kim"},
      {"Mary *Van Dyke", "Mary Van Dyke", "Van Dyke"},
      {"Cher*", "Cher", ""},
      {"John Smith", "John Smith", ""},
      {"  Ann   Lee  ", "  Ann   Lee  ", ""},
      // Accented letters stay; control codes and code 127 go.
      {"Jos\x82 \x01X~\x7f", "Jos\x82 X~", ""},
      {"Jos\x82 *M\x81ller", "Jos\x82 M\x81ller", "M\x81ller"},
      {"Cr\x8Ame br\x96l\x82\x65", "Cr\x8Ame br\x96l\x82\x65", ""},
      {"\xA8Se\xA4or *\x80\x9C\xFF", "\xA8Se\xA4or \x80\x9C\xFF", "\x80\x9C\xFF"},
      // Blanks between the "*" and the surname are not part of the key.
      {"John * Smith", "John  Smith", "Smith"},
      {"John *   ", "John    ", ""},
      {"*", "", ""},
      {"**", "", "*"},
      {" * ", "  ", ""},
      {"Tab\tbed", "Tabbed", ""},
      {at30, std::string(29, 'x') + "ABCDEFG", "ABCDE"},  // the key ends at the 35th
      {std::string(35, 'y') + "*", std::string(35, 'y'), ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(CleanNameText(c.typed), c.name);
    // The key comes back padded to its full 10 characters even when it is empty, so the short keys
    // of the table are padded before they are compared.
    EXPECT_EQ(SurnameKey(c.typed), Pad(c.key, 10));
  }
}

TEST(NameRules, CleanNameStoresOnlyAfterEnterOrF7) {
  testing::BareContext b;
  // A known old name in the buffer makes an unwanted store visible.
  b.ctx.CardBuffer.NAME = Pad("Old", 35);
  // With one of these keys pending the result is empty and the buffer must not be touched, even
  // though the text handed in is a good name.
  for (int key : {1, 2, 4, 15, 35}) {
    b.ctx.LastKey = key;
    EXPECT_EQ(CleanName(b.ctx, "New *Name"), "") << key;
    EXPECT_EQ(RTrim(b.ctx.CardBuffer.NAME), "Old") << key;
  }
  for (int key : {0, 7}) {
    b.ctx.LastKey = key;
    EXPECT_EQ(CleanName(b.ctx, "New *Name"), "New Name") << key;
    // The returned name has its own length, but the buffer field is filled up to 35 characters.
    EXPECT_EQ(b.ctx.CardBuffer.NAME, Pad("New Name", 35)) << key;
  }
}

// --- Telephone numbers -------------------------------------------------------

struct PhoneCase {
  // FormatPhone changes its argument, so a case needs both the text to show and what is left in
  // the field afterwards.
  std::string stored, shown, kept;
};

TEST(NameRules, PhonesAreShownAndZeroPhonesBlanked) {
  const std::string line = "\xC4";  // code 196
  // A field is blanked when it holds no digits or nothing but zeros. Zeros in the area code alone
  // do not count: "0005551234" is kept and shown. Five digits are kept too, but the shown text is
  // blank because only seven or ten digits have a form.
  const PhoneCase cases[] = {
      {"3125551234", "(312) 555-1234", "3125551234"},
      {"5551234   ", "     555" + line + "1234", "5551234   "},
      {"0000000   ", "", "          "},
      {"0000000000", "", "          "},
      {"          ", "", "          "},
      {"abc       ", "", "          "},
      {"12345     ", "", "12345     "},  // kept, but not a number to show
      {"0005551234", "(000) 555-1234", "0005551234"},
  };
  for (const PhoneCase& c : cases) {
    SCOPED_TRACE(c.stored);
    // A copy is handed over because the call may blank it.
    std::string phone = c.stored;
    EXPECT_EQ(FormatPhone(phone), Pad(c.shown, 16));
    EXPECT_EQ(phone, c.kept);
    // PhoneDisplay gives the same text from the constant stored value, so it serves where the
    // field must stay as it is.
    EXPECT_EQ(PhoneDisplay(c.stored), Pad(c.shown, 16));
  }
}

struct EntryCase {
  std::string typed;     // keys up to and including the accepted entry
  std::string result;    // what the reader returned
  int bells;             // refusals on the way
  bool message;          // "Invalid Format " still shown
};

TEST(NameRules, PhoneEntryKeepsTheDigitsOfSevenOrTenAndRefusesOthers) {
  // In the rows whose message still stands, the reader never returns, so their result is not
  // compared. A refusal costs one bell and starts the entry again: "555-12345" has eight digits
  // and is refused, then "5551234" is taken.
  const EntryCase cases[] = {
      {"555-1234\r", "5551234", 0, false},
      {"312 555123\r", "312555123" /* 9: refused */, 1, true},
      {"3125551234\r", "3125551234", 0, false},
      {"\r", "", 0, false},
      {"555-12345\r5551234\r", "5551234", 1, false},  // the next good entry clears the message
      // Every usual way of writing a number is read whole.
      {"(312) 555-1234\r", "3125551234", 0, false},
      {"312.555.1234\r", "3125551234", 0, false},
      {"312-555-1234\r", "3125551234", 0, false},
      {"312 555 1234\r", "3125551234", 0, false},
      {"(312)555-1234\r", "3125551234", 0, false},
      {"555.1234\r", "5551234", 0, false},
      {"    555-1234\r", "5551234", 0, false},
      {"   \r", "", 0, false},
      {"n/a\r", "", 1, true},      // no digit: no number, and no empty entry
      {"n/a\r\r", "", 1, false},  // then an empty entry
      {"+1 312 555 1234\r", "", 1, true},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.typed);
    // A fresh context for each case starts the bell count at zero and leaves no keys over from a
    // refused entry.
    testing::BareContext b;
    b.con.Type(c.typed);
    std::string got;
    // StopsForAKey tells that the reader asked for another key after the script ran out. That is
    // how a refused entry, which loops instead of returning, can be observed.
    const bool waited = StopsForAKey([&] { got = ReadPhone(b.ctx, 11, 21); });
    if (c.message) {
      EXPECT_TRUE(waited) << "a refused entry is asked again";
      EXPECT_EQ(b.con.TextAt(10, 35, 15), "Invalid Format ");
    } else {
      // If the reader were still waiting, the result would never have been set, so the checks
      // below would mean nothing.
      ASSERT_FALSE(waited);
      EXPECT_EQ(got, c.result);
      EXPECT_EQ(b.ctx.LastKey, 0);
      // The 25 columns checked reach past the 15 of the message, so no rest of it may stay on the
      // row.
      EXPECT_EQ(b.con.TextAt(10, 35, 25), Blanks(25));
    }
    EXPECT_EQ(b.con.Bells(), c.bells);
  }
}

TEST(NameRules, PhoneEntryOfElevenDigitsIsRefused) {
  testing::BareContext b;
  // A leading 1 is not dropped to make ten digits out of eleven.
  b.con.Type("18005551234\r");
  EXPECT_TRUE(StopsForAKey([&] { ReadPhone(b.ctx, 11, 21); }));
  EXPECT_EQ(b.con.TextAt(10, 35, 15), "Invalid Format ");
  EXPECT_EQ(b.con.Bells(), 1);
}

// The entry is as wide as the display form (16 characters); the
// seventeenth is the field's one overflow.
TEST(NameRules, PhoneEntryTakesSixteenCharacters) {
  testing::BareContext b;
  // Without an Enter the reader stops with the text still on the screen, where its width can be
  // checked. The first 16 characters fill the field and the "x" is the 17th, which is shown and
  // rings no bell.
  b.con.Type("1 (312) 555-1234x");
  EXPECT_TRUE(StopsForAKey([&] { ReadPhone(b.ctx, 11, 21); }));
  EXPECT_EQ(b.con.TextAt(11, 21, 17), "1 (312) 555-1234x");
  EXPECT_EQ(b.con.Bells(), 0);
  b.con.Type("1 (312) 555-1234x\r");
  EXPECT_TRUE(StopsForAKey([&] { ReadPhone(b.ctx, 11, 21); }));
  // The count runs on from the first call, which rang no bell, so both bells belong to the second
  // script.
  EXPECT_EQ(b.con.Bells(), 2) << "the full field, then the refusal of 11 digits";
}

TEST(NameRules, PhoneEntryHandsEraseAndHelpToTheCaller) {
  struct Case {
    platform::Key key;
    std::string result;
    int last_key;
  };
  // The caller tells the ways out apart by the result and LastKey together. F4 gives 16 blanks,
  // which differ from the empty text of an entry left alone. Help by ALT+H or F1 drops the typed
  // digits, while Down hands them back along with its own code, 16.
  const Case cases[] = {
      {k::F(4), Blanks(16), 4},
      {k::AltH, "", 35},
      {k::F(1), "", 1},
      {k::Down, "5551234", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::KeyName(c.key));
    testing::BareContext b;
    b.con.Type("5551234");
    b.con.Key(c.key);
    EXPECT_EQ(ReadPhone(b.ctx, 12, 63), c.result);
    EXPECT_EQ(b.ctx.LastKey, c.last_key);
  }
  testing::BareContext b;
  // A key left pending by an earlier field makes the reader return at once, so a caller can run
  // through its remaining fields without a test before each.
  b.ctx.LastKey = 2;
  EXPECT_EQ(ReadPhone(b.ctx, 12, 63), "");
  EXPECT_EQ(b.con.KeysRead(), 0) << "nothing is read while a key is pending";
}

// --- Zip codes ---------------------------------------------------------------

TEST(NameRules, ZipEntry) {
  struct Case {
    std::string typed, result, shown;
    int bells;
  };
  // A backslash erases: it gives nine blanks, the width of a stored zip, and so differs from the
  // empty text of a plain Enter, which means that nothing was entered. Four digits are refused
  // with a bell and asked again. The hyphen is shown but is not part of the result.
  const Case cases[] = {
      {"60601-1234\r", "606011234", "60601-1234", 0},
      {"60601\r", "60601", "60601     ", 0},
      {"6060\r60601\r", "60601", "60601     ", 1},
      {"\\\r", Blanks(9), Blanks(20), 0},
      {"\r", "", Blanks(15), 0},
      {"  \r", "", Blanks(15), 0},
      {"n/a\r\r", "", Blanks(15), 1},  // no digit: refused, not taken as empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    testing::BareContext b;
    // Twenty characters of old text show how much of the row each way out clears: an erased zip
    // must leave 20 blank columns, an empty entry at least 15.
    b.con.PrintAt(8, 30, "99999-9999 old text!");
    b.con.Type(c.typed);
    EXPECT_EQ(ReadZip(b.ctx), c.result);
    EXPECT_EQ(b.ctx.LastKey, 0);
    EXPECT_EQ(b.con.TextAt(8, 30, static_cast<int>(c.shown.size())), c.shown);
    EXPECT_EQ(b.con.Bells(), c.bells);
  }
}

TEST(NameRules, AZipRefusedOnAKeyThatHandsBackTheTextIsAskedAgain) {
  // F7, Up, Down and ALT+G end the field with the typed text; a zip of the
  // wrong length must not slip through them as an empty entry.
  for (platform::Key key : {k::F(7), k::Up, k::Down, k::AltG}) {
    SCOPED_TRACE(platform::KeyName(key));
    testing::BareContext b;
    b.con.Type("6060");
    b.con.Key(key);
    b.con.Type("60601\r");
    EXPECT_EQ(ReadZip(b.ctx), "60601");
    EXPECT_EQ(b.ctx.LastKey, 0);
    EXPECT_EQ(b.con.Bells(), 1);
  }
}

TEST(NameRules, ZipEntryKeepsTheStoredZipForHelpAndLeavesCommandKeys) {
  testing::BareContext b;
  b.ctx.CardBuffer.ZIP = "606011234";
  b.con.Type("123");
  b.con.Key(k::AltH);
  // Help gives back the stored zip instead of the typed "123", unlike the phone entry, which
  // returns an empty text for the same key.
  EXPECT_EQ(ReadZip(b.ctx), "606011234");
  EXPECT_EQ(b.ctx.LastKey, 35);

  b.ctx.SessionMode = " Edit ";  // lets F3 end the field
  for (int n : {1, 2, 3, 4}) {
    // The pass before left its key pending, so it is cleared before the field is read again.
    b.ctx.LastKey = 0;
    b.con.Type("12");
    b.con.Key(k::F(n));
    // F4 gives an empty text here, not the blanks that the phone entry returns for it. The stored
    // zip is not returned for these keys either.
    EXPECT_EQ(ReadZip(b.ctx), "") << n;
    EXPECT_EQ(b.ctx.LastKey, n);
  }
}

TEST(NameRules, ZipDisplayForms) {
  struct Case {
    std::string zip, card, label, dump;
  };
  // The three forms treat odd lengths differently. The card form shows blanks for them, the label
  // form is empty, and the dump form gives whatever digits there are: "6060" stays "6060". For
  // "6060-1" the label and dump forms drop the hyphen and find five digits, but the card form
  // still shows blanks.
  const Case cases[] = {
      {"606011234", "60601-1234", "60601-1234", "60601-1234"},
      {"60601    ", "60601", "60601", "60601"},
      {"         ", Blanks(10), Blanks(15), ""},
      {"6060     ", Blanks(10), "", "6060"},
      {"6060-1   ", Blanks(10), "60601", "60601"},
      {"60601234 ", Blanks(10), "", "60601234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zip);
    EXPECT_EQ(CardZipText(c.zip), c.card);
    EXPECT_EQ(FormatZip(c.zip), c.label);
    EXPECT_EQ(FormatZipDigits(c.zip), c.dump);
  }
}

// --- Groups and the commit of a new card -------------------------------------

TEST(NameRules, GroupLettersNameTheirOwnGroups) {
  testing::World world;
  Context& ctx = world.ctx();
  // A description of its own for group 27 shows that "a" is not looked up as "A".
  ctx.GroupTable[27].DESC = Pad("Small a", 25);
  struct Case {
    std::string letter;
    int number;
    std::string description;
  };
  // Capitals give 1 to 26 and small letters 27 to 52. "[" is the code just after "Z" and "`" the
  // one just before "a", so they test the edges of the gap between the two runs.
  const Case cases[] = {
      {"A", 1, Pad(ctx.GroupTable[1].DESC, 25)},
      {"a", 27, Pad("Small a", 25)},
      {"Z", 26, Pad(ctx.GroupTable[26].DESC, 25)},
      {"z", 52, Pad(ctx.GroupTable[52].DESC, 25)},
      {" ", 0, ""},
      {"", 0, ""},
      {"1", 0, ""},
      {"[", 0, ""},
      {"`", 0, ""},
      {"\xE9", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    EXPECT_EQ(GroupNumberOf(c.letter.empty() ? '\0' : c.letter[0]), c.number);
    EXPECT_EQ(GroupDescription(ctx, c.letter), c.description);
    // A blank group has no number and yet is valid, because a card need not belong to a group.
    EXPECT_EQ(IsValidGroup(c.letter), c.number != 0 || IsBlank(c.letter));
  }
  EXPECT_EQ(RTrim(ctx.GroupTable[1].DESC), "Family") << "the shipped description of group A";
}

class CommitTest : public testing::ScreenTest {};

TEST_F(CommitTest, ANewCardIsStoredWithItsKeyAndTheBufferCleared) {
  // This refers to the live buffer, which the commit clears, so the expected values below are
  // written out and not taken from it.
  store::NameRecord& card = ctx().CardBuffer;
  card.NAME = Pad("Anne *O'Brien-Smythe", 35);
  card.STATE = "il";
  // The state is stored in capitals, but the group must keep its case, since "a" and "A" are
  // different groups.
  card.GROUP = "a";
  card.WORK = Pad("3125551234", 10);
  ctx().LastKey = 2;  // the commit cleans the name whatever key is pending
  EXPECT_EQ(CommitNewCard(ctx()), CardCommit::kSaved);
  EXPECT_EQ(RTrim(ctx().CardBuffer.NAME), "");
  EXPECT_EQ(ctx().CardBuffer.WORK, Blanks(10));

  auto all = testing::ReadCards(ctx());
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(RTrim(all[0].NAME), "Anne O'Brien-Smythe");
  // The surname key is stored in EXT, made from the text behind the "*" before the name loses it.
  EXPECT_EQ(all[0].EXT, "O'Brien-Sm");
  EXPECT_EQ(all[0].STATE, "IL");
  EXPECT_EQ(all[0].GROUP, "a");
  EXPECT_EQ(all[0].WORK, "3125551234");
  EXPECT_EQ(con().Bells(), 0);
}

TEST_F(CommitTest, ACardWithoutANameOrWithABadGroupIsNotStored) {
  struct Case {
    std::string name, group;
    CardCommit outcome;
    int bells;
  };
  // A missing name is reported by the outcome alone, without a bell, while a bad group rings once.
  // A name counts as missing when nothing but blanks is left after cleaning, not only when the
  // field was empty.
  const Case cases[] = {
      {"", "A", CardCommit::kNoName, 0},
      {"   ", "A", CardCommit::kNoName, 0},
      // Names that clean to nothing.
      {"*", "A", CardCommit::kNoName, 0},
      {"**", "A", CardCommit::kNoName, 0},
      {" * ", "A", CardCommit::kNoName, 0},
      {"\x01*\x7f", "A", CardCommit::kNoName, 0},
      {"John *Smith", "1", CardCommit::kBadGroup, 1},
      {"John *Smith", "*", CardCommit::kBadGroup, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + "/" + c.group);
    // All cases share one console, so the count starts again for each.
    con().ResetBells();
    ctx().CardBuffer.NAME = Pad(c.name, 35);
    ctx().CardBuffer.GROUP = c.group;
    EXPECT_EQ(CommitNewCard(ctx()), c.outcome);
    // A refused card stays in the buffer to be corrected. If its "*" were already gone, the next
    // commit would store a blank surname key.
    EXPECT_EQ(ctx().CardBuffer.NAME, Pad(c.name, 35)) << "the name keeps its *";
    EXPECT_EQ(ctx().CardBuffer.GROUP, c.group);
    EXPECT_EQ(con().Bells(), c.bells);
  }
  EXPECT_TRUE(testing::ReadCards(ctx()).empty());

  NoNameMessage(ctx());
  EXPECT_EQ(con().TextAt(18, 30, 19), "You must use a NAME");
  // One bell is left from the last case above, the bad group "*", and the message adds the second.
  EXPECT_EQ(con().Bells(), 2);
}

TEST_F(CommitTest, TwoCardsOfOneNameAreBothKept) {
  for (int i = 0; i < 2; ++i) {
    // The commit clears the buffer, so the name is set again for the second card.
    ctx().CardBuffer.NAME = Pad("John *Smith", 35);
    ASSERT_EQ(CommitNewCard(ctx()), CardCommit::kSaved);
  }
  // The second card has the same name and surname key as the first; it must neither replace it nor
  // be refused.
  EXPECT_EQ(testing::NamesOf(testing::ReadCards(ctx(), "Alpha")),
            (std::vector<std::string>{"John Smith", "John Smith"}));
}

}  // namespace
}  // namespace pelm
