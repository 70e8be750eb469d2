// The add screen of the card session: moving through the fields, the keep
// rule, the commit and its refusals, and the hand-over to the appointment
// session from a half-typed card.
#include "names/add_card.h"

#include <gtest/gtest.h>

#include "model/text.h"
#include "names/session_fixture.h"

namespace pelm {
namespace {

namespace k = platform::keys;
using platform::Attr;
using platform::Key;

class AddCardTest : public testing::CardSessionTest {
 protected:
  void SetUp() override {}  // an empty card file
  // Runs the session in add mode until the script runs out.
  void Add() { RunUntilKeysRunOut("", 3); }
  // Enter `n` times: through that many fields with their values kept.
  void Enters(int n) { Type(std::string(static_cast<std::size_t>(n), '\r')); }
  std::vector<store::NameRecord> Cards() { return testing::ReadCards(ctx()); }
};

TEST_F(AddCardTest, TheAddScreenStartsOnNameLineOne) {
  Add();
  EXPECT_EQ(con().TextAt(1, 8, 5), "Names");
  EXPECT_EQ(con().TextAt(1, 38, 3), "Add");
  EXPECT_EQ(con().TextAt(1, 68, 12), "ALT+H = Help");
  EXPECT_EQ(con().GetCell(1, 1).attr, Attr(15, 12));
  EXPECT_EQ(con().TextAt(23, 10, 57), "F1- End Session, F2 - Start Over, F3 - Edit, F7 - Committ");
  EXPECT_EQ(con().GetCell(23, 10).attr, Attr(10, 1));
  EXPECT_EQ(con().TextAt(2, 10, 13), "Name Line 1 :");
  EXPECT_TRUE(CursorAt(2, 30));
  EXPECT_EQ(ctx().DocumentFlag, -1);
  EXPECT_EQ(ctx().isam.GetIndex(store::kNamesChannel), "AssocName");
}

TEST_F(AddCardTest, EnterThroughEveryFieldStoresNothingAndF2ClearsTheCard) {
  Type("John Smith\rAcme\r");
  Enters(14);  // C to P
  Type("Last comment\r");
  Add();
  EXPECT_TRUE(Cards().empty());
  EXPECT_TRUE(CursorAt(2, 30)) << "a new turn on name line 1";
  EXPECT_EQ(RTrim(ctx().CardBuffer.NAME), "John Smith");
  EXPECT_EQ(RTrim(ctx().CardBuffer.COMMENT3), "Last comment");
  EXPECT_EQ(NameShown(), "John Smith");
  EXPECT_EQ(TextAt(3, 30, 45), "Acme");
  EXPECT_EQ(TextAt(17, 25, 50), "Last comment");

  Press(k::F(2));
  Add();
  EXPECT_EQ(RTrim(ctx().CardBuffer.NAME), "");
  EXPECT_EQ(NameShown(), "");
  EXPECT_TRUE(Cards().empty());
}

TEST_F(AddCardTest, AnEmptyEntryKeepsTheValueAndUpDownWrap) {
  Type("Ann\rAcme");
  Press(k::Up);  // back to name line 1, Acme kept
  Press(k::Up);  // from name line 1 to comment 3
  Add();
  EXPECT_TRUE(CursorAt(17, 25));
  EXPECT_EQ(RTrim(ctx().CardBuffer.BUSINESS), "Acme");

  Type("Ann\r");
  Enters(15);  // to comment 3
  Press(k::Down);  // from comment 3 to name line 1
  Press(k::Home);
  for (int i = 0; i < 3; ++i) Press(k::Del);  // an emptied name keeps the one before
  Type("\r");
  Add();
  EXPECT_TRUE(CursorAt(3, 30));
  EXPECT_EQ(RTrim(ctx().CardBuffer.NAME), "Ann");
}

TEST_F(AddCardTest, ANameWithAStarIsShownCleanedAndStoredWithItsKeyAtF7) {
  Type("John *Smith\r");
  Add();
  EXPECT_EQ(NameShown(), "John Smith");
  EXPECT_EQ(ctx().CardBuffer.NAME, Pad("John *Smith", 35)) << "the * stays until the commit";
  EXPECT_EQ(ctx().CurrentName, "John Smith");

  Type("John *Smith\r\rMain St\r\r\ril");
  Press(k::F(7));
  Add();
  auto cards = Cards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(RTrim(cards[0].NAME), "John Smith");
  EXPECT_EQ(cards[0].EXT, "Smith     ");
  EXPECT_EQ(RTrim(cards[0].STREET), "Main St");
  EXPECT_EQ(cards[0].STATE, "IL");
  EXPECT_TRUE(CursorAt(2, 30)) << "an empty card follows";
  EXPECT_EQ(NameShown(), "");
  EXPECT_EQ(RTrim(ctx().CardBuffer.NAME), "");
}

TEST_F(AddCardTest, F7WithoutANameAsksForOne) {
  Type("\rAcme");
  Press(k::F(7));
  Add();
  EXPECT_EQ(con().TextAt(18, 30, 19), "You must use a NAME");
  EXPECT_EQ(con().Bells(), 1);
  EXPECT_TRUE(CursorAt(2, 30));
  EXPECT_TRUE(Cards().empty());

  Type("\rAcme");
  Press(k::F(7));
  Type("Ann *Lee\r");  // accepted: the message goes
  Add();
  EXPECT_EQ(con().TextAt(18, 30, 19), Blanks(19));
  Press(k::F(7));
  Add();
  ASSERT_EQ(Cards().size(), 1u);
  EXPECT_EQ(RTrim(Cards()[0].BUSINESS), "Acme");
}

TEST_F(AddCardTest, ABadGroupSendsTheCursorToTheGroupField) {
  Type("Ann\r");
  for (int i = 0; i < 6; ++i) Press(k::Down);  // B to H
  Type("1");
  Press(k::F(7));  // in the group field itself: the group is blanked
  Add();
  EXPECT_EQ(con().Bells(), 1);
  EXPECT_TRUE(CursorAt(9, 30));
  EXPECT_EQ(ctx().CardBuffer.GROUP, " ");
  EXPECT_TRUE(Cards().empty());

  Type("Ann\r");
  Enters(6);
  Type("1\r");  // taken as it is; refused only at the commit
  Press(k::F(7));
  Add();
  EXPECT_EQ(con().Bells(), 1);
  EXPECT_TRUE(CursorAt(9, 30));
  EXPECT_EQ(ctx().CardBuffer.GROUP, "1");
  EXPECT_EQ(ctx().CardBuffer.NAME, Pad("Ann", 35));

  Type("Ann\r");
  Enters(6);
  Type("1\r");
  Press(k::F(7));
  Type("b\r");
  Add();
  EXPECT_EQ(TextAt(9, 30, 35), "b") << "group b has no description";
  Press(k::F(7));
  Add();
  ASSERT_EQ(Cards().size(), 1u);
  EXPECT_EQ(Cards()[0].GROUP, "b");
}

TEST_F(AddCardTest, TheGroupLetterIsShownWithItsDescription) {
  Type("Ann\r");
  Enters(6);
  Type("B\r");
  Add();
  EXPECT_EQ(TextAt(9, 30, 35), "B    Friends");
  EXPECT_TRUE(CursorAt(11, 21));
}

TEST_F(AddCardTest, NumbersAreReadByTheirOwnRules) {
  Type("Ann\r");
  Enters(5);
  Type("6060\r60601-1234\r");  // zip: a refused entry, then nine digits
  Type("\r555-12\r555-1234\r");  // group, then a refused phone and a good one
  Add();
  EXPECT_EQ(con().Bells(), 2);
  EXPECT_EQ(ctx().CardBuffer.ZIP, "606011234");
  EXPECT_EQ(ctx().CardBuffer.WORK, "5551234   ");
  EXPECT_EQ(con().TextAt(10, 35, 15), Blanks(15));
  EXPECT_TRUE(CursorAt(12, 21));

  // Back up: an empty phone entry keeps the number; "\" erases the zip.
  Type("Ann\r");
  Enters(5);
  Type("60601-1234\r\r5551234\r");
  Press(k::Up);
  Type("\r");  // Work again, left empty
  Press(k::Up);
  Press(k::Up);
  Press(k::Up);  // Home, Work, Group, Zip
  Type("\\\r");
  Add();
  EXPECT_EQ(ctx().CardBuffer.WORK, "5551234   ");
  EXPECT_EQ(ctx().CardBuffer.ZIP, Blanks(9));

  Type("Ann\r");
  Enters(7);
  Type("5551234");
  Press(k::F(4));  // erases the field
  Add();
  EXPECT_EQ(ctx().CardBuffer.WORK, Blanks(10));
  EXPECT_TRUE(CursorAt(11, 21));
}

// What is typed is stored as typed: accented letters in the name and the
// texts, phone numbers written the usual ways, and no card without a name.
TEST_F(AddCardTest, TypedTextIsStoredAsTyped) {
  Type("Jos\x82 *M\x81ller\rCr\x8Ame br\x96l\x82\x65\r");
  Enters(6);  // C to H
  Type("(312) 555-1234\r312.555.1234\r");
  Add();
  EXPECT_EQ(NameShown(), "Jos\x82 M\x81ller");
  EXPECT_EQ(TextAt(11, 21, 17), "(312) 555-1234");
  EXPECT_EQ(TextAt(12, 21, 17), "(312) 555-1234") << "shown as the card shows it";
  EXPECT_EQ(con().Bells(), 0);
  Press(k::F(7));
  Add();
  auto cards = Cards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(RTrim(cards[0].NAME), "Jos\x82 M\x81ller");
  EXPECT_EQ(cards[0].EXT, Pad("M\x81ller", 10));
  EXPECT_EQ(RTrim(cards[0].BUSINESS), "Cr\x8Ame br\x96l\x82\x65");
  EXPECT_EQ(cards[0].WORK, "3125551234");
  EXPECT_EQ(cards[0].HOME, "3125551234");

  // A name that cleans to nothing is refused as an empty one.
  for (const char* name : {"*", "**", " * "}) {
    SCOPED_TRACE(name);
    con().ResetBells();
    Type(std::string(name) + "\rAcme");
    Press(k::F(7));
    Add();
    EXPECT_EQ(con().TextAt(18, 30, 19), "You must use a NAME");
    EXPECT_EQ(con().Bells(), 1);
    EXPECT_TRUE(CursorAt(2, 30));
    EXPECT_EQ(Cards().size(), 1u);
    Press(k::F(2));
  }
}

// An empty entry in the zip or a phone keeps the value and shows it again;
// a text without a digit is refused, the value staying as it was.
TEST_F(AddCardTest, AnEmptyNumberEntryShowsTheValueItKept) {
  Type("Ann\r");
  Enters(5);
  Type("60601-1234\r\r5551234");
  Press(k::Up);  // back to the group
  Press(k::Up);  // and the zip
  Type("n/a\r\r");
  Add();
  EXPECT_EQ(con().Bells(), 1);
  EXPECT_EQ(ctx().CardBuffer.ZIP, "606011234");
  EXPECT_EQ(TextAt(8, 30, 11), "60601-1234");
  EXPECT_TRUE(CursorAt(9, 30));

  Type("Ann\r");
  Enters(7);  // to Work, which holds 5551234
  Type("n/a\r\r");
  Add();
  EXPECT_EQ(con().Bells(), 1);
  EXPECT_EQ(ctx().CardBuffer.WORK, "5551234   ");
  EXPECT_EQ(TextAt(11, 21, 17), "     555\xC4" "1234");
  EXPECT_EQ(con().TextAt(10, 35, 15), Blanks(15)) << "the message goes with the accepted entry";
}

TEST_F(AddCardTest, F7OnARefusedZipAsksForTheZipAgain) {
  Type("Ann\r");
  Enters(5);
  Type("6060");
  Press(k::F(7));
  Add();
  EXPECT_TRUE(Cards().empty()) << "nothing is stored over a refused zip";
  EXPECT_EQ(con().Bells(), 1);
  EXPECT_TRUE(CursorAt(8, 30));

  Type("Ann\r");
  Enters(5);
  Type("6060");
  Press(k::F(7));
  Type("60601");
  Press(k::F(7));
  Add();
  ASSERT_EQ(Cards().size(), 1u);
  EXPECT_EQ(Cards()[0].ZIP, "60601    ");
}

// F5 and ALT+F5 on name line 1 only beep: the name typed so far stays in
// the field with the cursor after it, and is stored as typed.
TEST_F(AddCardTest, F5OnNameLineOneBeepsAndKeepsTheTypedName) {
  Type("Ann *Appt");
  Keys({k::F(5), k::AltF5});
  Add();
  EXPECT_EQ(con().Bells(), 2);
  EXPECT_EQ(NameShown(), "Ann *Appt");
  EXPECT_TRUE(CursorAt(2, 39));
  EXPECT_EQ(ctx().isam.RecordCount(store::kTimeChannel), 0);

  Type("Ann *Appt");
  Keys({k::F(5), k::AltF5});
  Type("s\r");
  Add();
  EXPECT_EQ(NameShown(), "Ann Appts");
  EXPECT_EQ(ctx().CurrentName, "Ann Appts");
  EXPECT_TRUE(CursorAt(3, 30));
}

TEST_F(AddCardTest, F5HandsTheNameToTheAppointmentsAndComesBackToTheCard) {
  Type("John Smith\rAcme Inc\rMain St");
  Press(k::F(5));
  Type("12222026\r0\r\r\r");
  Add();
  EXPECT_EQ(con().TextAt(1, 8, 12), "Appointments");
  EXPECT_EQ(TextAt(12, 17, 50), "John Smith");

  Type("John Smith\rAcme Inc\rMain St");
  Press(k::F(5));
  Type("12222026\r0\r\r\rCall back");
  Keys({k::F(7), k::F(1)});
  Add();
  EXPECT_EQ(con().TextAt(1, 38, 3), "Add");
  EXPECT_EQ(TextAt(1, 60, 20), "") << "the title comes back without its help hint";
  EXPECT_EQ(NameShown(), "John Smith");
  EXPECT_EQ(TextAt(3, 30, 45), "Acme Inc");
  EXPECT_EQ(TextAt(4, 30, 30), "") << "the street typed before F5 is dropped";
  EXPECT_TRUE(CursorAt(4, 30));
  EXPECT_EQ(ctx().SessionMode, " Add ");
  EXPECT_EQ(ctx().DocumentFlag, -1);
  EXPECT_EQ(ctx().isam.RecordCount(store::kTimeChannel), 1);

  Type("John Smith\rAcme Inc\rMain St");
  Press(k::F(5));
  Press(k::F(1));  // the appointment given up
  Type("Elm St");
  Press(k::F(7));
  Add();
  ASSERT_EQ(Cards().size(), 1u);
  EXPECT_EQ(RTrim(Cards()[0].STREET), "Elm St");
  EXPECT_EQ(RTrim(Cards()[0].BUSINESS), "Acme Inc");
}

TEST_F(AddCardTest, AltF5RecordsADocumentedContactForTheTypedName) {
  Type("Anne Brown\r");
  Press(k::AltF5);
  Type("First call");
  Press(k::F(7));
  Add();
  EXPECT_TRUE(CursorAt(3, 30));
  EXPECT_EQ(ctx().DocumentFlag, -1);
  ctx().isam.SetIndex(store::kTimeChannel, "CalDate");
  ctx().isam.MoveFirst(store::kTimeChannel);
  store::AppointmentRecord r;
  store::Retrieve(ctx().isam, store::kTimeChannel, r);
  EXPECT_EQ(r.MERIDIAN, "D");
  EXPECT_EQ(RTrim(r.EVENT), "Anne Brown");
}

TEST_F(AddCardTest, AltGAndAltHComeBackToTheTypedText) {
  Type("Jo");
  Keys({k::AltG, k::Esc, k::End});
  Type("hn\r");
  Add();
  EXPECT_EQ(RTrim(ctx().CardBuffer.NAME), "John");

  Press(k::F(2));  // a new card
  Type("Jo");
  Keys({k::AltH, k::Space, k::End});
  Type("an\r");
  Add();
  EXPECT_EQ(RTrim(ctx().CardBuffer.NAME), "Joan");
  EXPECT_TRUE(CursorAt(3, 30));

  Press(k::F(2));
  Type("Jo");
  Press(k::AltV);  // means nothing here
  Add();
  EXPECT_EQ(con().Bells(), 1);
  EXPECT_TRUE(CursorAt(2, 30));
}

TEST_F(AddCardTest, F1AndF3LeaveWithoutStoring) {
  Type("Ann\rAcme");
  Press(k::F(3));
  Add();
  EXPECT_EQ(con().TextAt(1, 38, 4), "Edit");
  EXPECT_EQ(RTrim(ctx().CardBuffer.NAME), "");
  Type("Ann\rAcme");
  Press(k::Esc);
  Run("", 3);
  EXPECT_TRUE(Cards().empty());
}

}  // namespace
}  // namespace pelm
