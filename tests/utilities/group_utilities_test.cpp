// Delete, archive and retrieve by group: which cards each takes, that every
// card is examined once, which copy belongs to which card, Esc during a
// walk, the counts on the screen, and the archive opened and closed around
// each run.
#include "utilities/group_utilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "model/card_rules.h"
#include "model/text.h"
#include "names/archived_copies.h"
#include "names/cards.h"
#include "platform/files.h"
#include "names/select_items.h"
#include "platform/keys.h"
#include "store/schema.h"
#include "utilities/utility_world.h"

namespace pelm {
namespace {

namespace k = platform::keys;
using platform::Attr;
using platform::Key;
using testing::AddCards;
using testing::Card;
using testing::NamesOf;
using testing::ReadCards;

const std::string kAllFirst(1, kFirstGroup), kAllLast(1, kLastGroup), kUngrouped(1, kNonGrouped);

// Cards of several groups, with runs of equal keys in every index.
const std::vector<Card> kCards = {
    {"Ann Able", "Able", "B"},   {"Bea Baker", "Baker", "B"}, {"Cy Cole", "Cole", "C"},
    {"Di Dunn", "", " "},        {"Ed Eads", "", " "},        {"Flo Ford", "Ford", "b"},
    {"Gus Gray", "Gray", "Z"},   {"Hal Hunt", "Hunt", "a"},   {"Ann Able Jr", "Able", "B"},
};

class GroupUtilityTest : public ::testing::Test {
 protected:
  testing::UtilityWorld w;
  Context& ctx() { return w.ctx(); }
  testing::PollingConsole& con() { return w.con(); }
  std::vector<std::string> Active() { return NamesOf(ReadCards(ctx())); }
  std::vector<store::NameRecord> Archived() {
    store::OpenArchive(ctx().isam);
    std::vector<store::NameRecord> cards = ReadCards(ctx(), "AssocName", store::kArchiveChannel);
    store::CloseArchive(ctx().isam);
    return cards;
  }
  void RunUntilKeysRunOut(void (*utility)(Context&)) {
    ASSERT_TRUE(testing::StopsForAKey([&] { utility(ctx()); })) << con().Screen();
  }
  // An archive as an earlier version left it: copies of cards, without the
  // table that names the card of each.
  static void EarlierArchive(const std::vector<Card>& cards) {
    engine::Isam isam;
    isam.OpenTable(store::kArchiveChannel, store::kArchiveFile, "Names", store::NameLayout());
    for (const Card& c : cards) store::Insert(isam, store::kArchiveChannel, testing::RecordOf(c));
  }
};

// "NAME WORK" of each card, sorted.
std::vector<std::string> Works(const std::vector<store::NameRecord>& cards) {
  std::vector<std::string> out;
  for (const auto& c : cards) out.push_back(RTrim(c.NAME) + " " + RTrim(c.WORK));
  std::sort(out.begin(), out.end());
  return out;
}

// Every field of each card, sorted.
std::vector<engine::Record> Fields(const std::vector<store::NameRecord>& cards) {
  std::vector<engine::Record> out;
  for (const auto& c : cards) out.push_back(store::ToRecord(c));
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(GroupUtilityTest, DeleteTakesEveryCardOfTheRangeAndNoOther) {
  struct Case {
    std::string first, last;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {kAllFirst, kAllLast, {}},
      {kAllFirst, kUngrouped, {"Ann Able", "Ann Able Jr", "Bea Baker", "Cy Cole", "Flo Ford", "Gus Gray", "Hal Hunt"}},
      {"B", "B", {"Cy Cole", "Di Dunn", "Ed Eads", "Flo Ford", "Gus Gray", "Hal Hunt"}},
      {"C", "a", {"Ann Able", "Ann Able Jr", "Bea Baker", "Di Dunn", "Ed Eads", "Flo Ford"}},
      {"b", kAllLast, {"Ann Able", "Ann Able Jr", "Bea Baker", "Cy Cole", "Di Dunn", "Ed Eads", "Gus Gray", "Hal Hunt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + ".." + c.last);
    testing::UtilityWorld fresh;
    AddCards(fresh.ctx(), kCards);
    const std::int64_t deleted = DeleteGroupRange(fresh.ctx(), c.first, c.last);
    EXPECT_EQ(NamesOf(ReadCards(fresh.ctx())), c.kept);
    EXPECT_EQ(deleted, static_cast<std::int64_t>(kCards.size() - c.kept.size()));
  }
}

TEST_F(GroupUtilityTest, DeleteNamesByGroupFromTheBoxToTheCount) {
  AddCards(ctx(), kCards);
  ctx().isam.SetIndex(store::kNamesChannel, "Alpha");
  con().Keys({k::F(1), k::F(1)});
  RunUntilKeysRunOut(DeleteNamesByGroup);
  EXPECT_EQ(con().TextAt(10, 40 + (35 - 21) / 2, 21), "Delete Names by Group");
  EXPECT_EQ(con().TextAt(15, 46, 19), "Items Deleted     9");
  EXPECT_EQ(con().GetCell(15, 46).attr, Attr(4, 15));
  EXPECT_EQ(con().TextAt(17, 42, 35), Blanks(35));
  EXPECT_EQ(con().TextAt(18, 42, 35), Pad("ESC to return to UTILITY menu", 35));
  EXPECT_TRUE(Active().empty());

  con().Keys({k::F(1), k::F(1), Key::Char('y'), k::Esc});
  DeleteNamesByGroup(ctx());
  for (int row = 8; row <= 19; ++row) EXPECT_EQ(con().TextAt(row, 40, 41), Blanks(41)) << row;
  EXPECT_EQ(ctx().isam.GetIndex(store::kNamesChannel), "AssocName");
}

TEST_F(GroupUtilityTest, TheAbortLineShowsWhileTheWalkRuns) {
  AddCards(ctx(), kCards);
  std::string abort_line, help_line;
  con().OnPoll([&](int poll) {
    if (poll == 1) {
      abort_line = con().TextAt(18, 42, 35);
      help_line = con().TextAt(17, 42, 35);
    }
  });
  con().Keys({Key::Char('B'), Key::Char('B'), k::Esc});
  DeleteNamesByGroup(ctx());
  EXPECT_EQ(abort_line, Pad("ESC to ABORT", 35));
  EXPECT_EQ(help_line, Blanks(35));
}

TEST_F(GroupUtilityTest, EscDuringAWalkStopsAtTheNextCard) {
  // Index "Grouping" puts the two ungrouped cards first, Di Dunn and Ed
  // Eads, then Hal Hunt (its letters compare without regard to case, so
  // group a comes before B), then Ann Able ...
  AddCards(ctx(), kCards);
  con().EscAtPoll(4);
  con().Keys({k::F(1), k::F(1)});
  RunUntilKeysRunOut(DeleteNamesByGroup);
  EXPECT_EQ(con().TextAt(15, 46, 19), "Items Deleted     3");
  EXPECT_EQ(Active(), (std::vector<std::string>{"Ann Able", "Ann Able Jr", "Bea Baker", "Cy Cole", "Flo Ford",
                                                "Gus Gray"}))
      << "the card in hand when Esc came stays";

  // The archive walk finishes the card in hand.
  testing::UtilityWorld other;
  AddCards(other.ctx(), kCards);
  other.con().EscAtPoll(2);
  EXPECT_EQ(ArchiveGroupRange(other.ctx(), kAllFirst, kAllLast), 2);

  // The retrieve walk stops before it.
  other.con().EscAtPoll(0);
  DeleteGroupRange(other.ctx(), kAllFirst, kAllLast);
  testing::UtilityWorld again;  // a second look at the keyboard counts from 1
  std::filesystem::copy_file(other.world().dir() / "Archive.MDB", again.world().dir() / "Archive.MDB");
  again.con().EscAtPoll(2);
  EXPECT_EQ(RetrieveGroupRange(again.ctx(), kAllFirst, kAllLast), 1);
  EXPECT_EQ(NamesOf(ReadCards(again.ctx())), (std::vector<std::string>{"Ann Able"}));
}

TEST_F(GroupUtilityTest, ArchivingTwiceArchivesOnceAndUpdatesTheCopies) {
  AddCards(ctx(), kCards);
  con().Keys({Key::Char('B'), Key::Char('B')});
  RunUntilKeysRunOut(ArchiveNames);
  EXPECT_EQ(con().TextAt(15, 46, 20), "    3 Items Archived");
  EXPECT_FALSE(ctx().isam.IsOpen(store::kArchiveChannel)) << "closed before the wait for Esc";
  EXPECT_EQ(NamesOf(Archived()), (std::vector<std::string>{"Ann Able", "Ann Able Jr", "Bea Baker"}));

  // A changed card: the second run writes it over its copy and counts none.
  ctx().isam.SeekEqual(store::kNamesChannel, {engine::Value(Pad("Bea Baker", 35))});
  store::NameRecord bea;
  store::Retrieve(ctx().isam, store::kNamesChannel, bea);
  bea.CITY = Pad("Peoria", 20);
  store::Update(ctx().isam, store::kNamesChannel, bea);
  con().Keys({Key::Char('B'), Key::Char('B')});
  RunUntilKeysRunOut(ArchiveNames);
  EXPECT_EQ(con().TextAt(15, 46, 20), "    0 Items Archived");
  const std::vector<store::NameRecord> archived = Archived();
  ASSERT_EQ(archived.size(), 3u);
  EXPECT_EQ(RTrim(archived[2].CITY), "Peoria");
  EXPECT_EQ(Active().size(), kCards.size()) << "archiving removes nothing";
}

// Two cards of one NAME (one person at two addresses, or two people) keep
// a copy each: archived, deleted and retrieved, both come back with every
// field. Archiving again writes each card over its own copy and counts
// none, before the deletion and after the retrieve alike.
TEST_F(GroupUtilityTest, TwoCardsOfOneNameSurviveArchiveDeleteAndRetrieve) {
  auto card = [](char n, const std::string& street) {
    store::NameRecord r;
    std::string* fields[] = {&r.BUSINESS, &r.SUITE, &r.CITY, &r.STATE, &r.ZIP, &r.WORK, &r.EXT, &r.HOME,
                             &r.FAX, &r.MODEM, &r.TELECOPY, &r.BEEPER, &r.COMMENT1, &r.COMMENT2, &r.COMMENT3};
    for (std::string* f : fields) *f = Pad(std::string(f->size() < 5 ? f->size() : 5, n), static_cast<int>(f->size()));
    r.NAME = Pad("Dup Name", 35);
    r.STREET = Pad(street, 30);
    r.GROUP = "A";
    return r;
  };
  store::Insert(ctx().isam, store::kNamesChannel, card('1', "1 First Street"));
  store::Insert(ctx().isam, store::kNamesChannel, card('2', "2 Second Street"));
  AddCards(ctx(), {{"Other Group", "", "B"}});
  const std::vector<engine::Record> cards = Fields(ReadCards(ctx()));

  auto run = [&](void (*utility)(Context&), int chars, const char* count) {
    con().Keys({Key::Char('A'), Key::Char('A')});
    RunUntilKeysRunOut(utility);
    EXPECT_EQ(con().TextAt(15, 46, chars), count);
  };
  run(ArchiveNames, 20, "    2 Items Archived");
  run(ArchiveNames, 20, "    0 Items Archived");
  EXPECT_EQ(Fields(Archived()), std::vector<engine::Record>(cards.begin(), cards.begin() + 2));
  run(DeleteNamesByGroup, 19, "Items Deleted     2");
  EXPECT_EQ(Active(), (std::vector<std::string>{"Other Group"}));
  run(RetrieveNames, 21, "    2 Items Retrieved");
  EXPECT_EQ(Fields(ReadCards(ctx())), cards);
  run(RetrieveNames, 21, "    0 Items Retrieved");
  run(ArchiveNames, 20, "    0 Items Archived");
  EXPECT_EQ(Archived().size(), 2u);
}

// A copy is its card's while it has the card's NAME: a card that has only
// the record id of the card a copy was made from (in a Names.MDB made anew,
// whose numbers start again from 1) neither writes over that copy nor keeps
// it from coming back.
TEST_F(GroupUtilityTest, ACardThatOnlySharesTheRecordIdOfACopysCardIsAnother) {
  AddCards(ctx(), {{"Zed Adams", "", "B", "5550001"}});
  ctx().isam.MoveFirst(store::kNamesChannel);
  const engine::RecordId zed = ctx().isam.CurrentRecordId(store::kNamesChannel);
  store::OpenArchive(ctx().isam);
  ArchivedCopies(ctx().isam).Add(testing::RecordOf({"Anne Brown", "", "B", "5550002"}), zed);
  store::CloseArchive(ctx().isam);

  EXPECT_EQ(ArchiveGroupRange(ctx(), "B", "B"), 1);
  EXPECT_EQ(Works(Archived()), (std::vector<std::string>{"Anne Brown 5550002", "Zed Adams 5550001"}));
  EXPECT_EQ(RetrieveGroupRange(ctx(), "B", "B"), 1);
  EXPECT_EQ(Works(ReadCards(ctx())), (std::vector<std::string>{"Anne Brown 5550002", "Zed Adams 5550001"}));
}

// An archive of an earlier version has no table naming the card of each
// copy: its copies keep the NAME rule. Retrieve brings back only those
// whose NAME no card has (a NAME that differs only in case is another
// one); archiving writes a card over the copy of its NAME. Each copy is
// then the copy of that card.
TEST_F(GroupUtilityTest, AnArchiveOfAnEarlierVersionKeepsTheNameRule) {
  EarlierArchive({{"Cy Cole", "", "C", "5550001"}, {"JOHN SMITH", "", "B", "5550002"},
                  {"John Smith", "", "B", "5550003"}});
  AddCards(ctx(), {{"Cy Cole", "", "C", "5559999"}, {"john smith", "", "B", "5550004"}});
  EXPECT_EQ(RetrieveGroupRange(ctx(), kAllFirst, kAllLast), 2);
  const std::vector<std::string> all = {"Cy Cole 5559999", "JOHN SMITH 5550002", "John Smith 5550003",
                                        "john smith 5550004"};
  EXPECT_EQ(Works(ReadCards(ctx())), all);
  EXPECT_EQ(ArchiveGroupRange(ctx(), kAllFirst, kAllLast), 1) << "john smith's copy is the one new";
  EXPECT_EQ(Works(Archived()), all);
  EXPECT_EQ(RetrieveGroupRange(ctx(), kAllFirst, kAllLast), 0);
}

// Into an empty card file, an earlier version's copy whose NAME comes
// again after another spelling of it (equal but for letter case) still
// finds the card retrieved before it.
TEST_F(GroupUtilityTest, ARepeatedNameFindsItsCardAcrossOtherSpellings) {
  EarlierArchive({{"Sam Same", "", "B", "5551111"},
                  {"SAM SAME", "", "B", "5552222"},
                  {"Sam Same", "", "B", "5553333"},
                  {"Sam Samer", "", "B", "5554444"}});
  EXPECT_EQ(RetrieveGroupRange(ctx(), "B", "B"), 3);
  EXPECT_EQ(Works(ReadCards(ctx())),
            (std::vector<std::string>{"SAM SAME 5552222", "Sam Same 5551111", "Sam Samer 5554444"}));
}

// NAMEs compare exactly as stored: names that differ only in case are
// different cards, archived, updated and retrieved each on its own, none
// lost.
TEST_F(GroupUtilityTest, NamesThatDifferOnlyInCaseAreDifferentCards) {
  AddCards(ctx(), {{"John Smith", "", "B", "5550001"},
                   {"JOHN SMITH", "", "B", "5550002"},
                   {"john smith", "", "B", "5550003"}});
  EXPECT_EQ(ArchiveGroupRange(ctx(), "B", "B"), 3);
  const std::vector<std::string> all = {"JOHN SMITH 5550002", "John Smith 5550001",
                                        "john smith 5550003"};
  EXPECT_EQ(Works(Archived()), all);

  // A second run writes each card over its own copy.
  ctx().isam.SetIndex(store::kNamesChannel, "AssocName");
  ASSERT_TRUE(SeekExactName(ctx().isam, store::kNamesChannel, "john smith"));
  store::NameRecord small;
  store::Retrieve(ctx().isam, store::kNamesChannel, small);
  small.WORK = Pad("5559999", 10);
  store::Update(ctx().isam, store::kNamesChannel, small);
  EXPECT_EQ(ArchiveGroupRange(ctx(), "B", "B"), 0);
  const std::vector<std::string> changed = {"JOHN SMITH 5550002", "John Smith 5550001", "john smith 5559999"};
  EXPECT_EQ(Works(Archived()), changed);

  // With one of them still active, the other two come back.
  for (const char* name : {"John Smith", "john smith"}) {
    ASSERT_TRUE(SeekExactName(ctx().isam, store::kNamesChannel, name));
    ctx().isam.Delete(store::kNamesChannel);
  }
  EXPECT_EQ(RetrieveGroupRange(ctx(), "B", "B"), 2);
  EXPECT_EQ(Works(ReadCards(ctx())), changed);
}

// A copy comes back unless the card it is a copy of is still active: a new
// card of the same NAME is another card, and the copy of the deleted one
// comes back beside it. The card a retrieve makes is the copy's card from
// then on: a second retrieve brings nothing back, and archiving again adds
// a copy only for the new card.
TEST_F(GroupUtilityTest, RetrieveBringsBackOnlyCopiesWhoseCardIsNotActive) {
  AddCards(ctx(), kCards);
  ArchiveGroupRange(ctx(), kAllFirst, kAllLast);
  DeleteGroupRange(ctx(), "B", "C");
  AddCards(ctx(), {{"Cy Cole", "", "C", "5559999"}});
  // The card session may have left the Surname view.
  ctx().isam.SetIndex(store::kNamesChannel, "Alpha");
  con().Keys({k::F(1), k::F(1)});
  RunUntilKeysRunOut(RetrieveNames);
  EXPECT_EQ(con().TextAt(15, 46, 21), "    4 Items Retrieved");
  EXPECT_FALSE(ctx().isam.IsOpen(store::kArchiveChannel));
  EXPECT_FALSE(ctx().isam.IsOpen(store::kCopyOfChannel));
  EXPECT_EQ(Works(ReadCards(ctx())),
            (std::vector<std::string>{"Ann Able ", "Ann Able Jr ", "Bea Baker ", "Cy Cole ", "Cy Cole 5559999",
                                      "Di Dunn ", "Ed Eads ", "Flo Ford ", "Gus Gray ", "Hal Hunt "}));
  EXPECT_EQ(RetrieveGroupRange(ctx(), kAllFirst, kAllLast), 0);
  EXPECT_EQ(ArchiveGroupRange(ctx(), kAllFirst, kAllLast), 1);
  EXPECT_EQ(Archived().size(), kCards.size() + 1);
}

TEST_F(GroupUtilityTest, RetrieveWalksTheWholeArchiveWhateverOrderItWasFilledIn) {
  // Group C is archived first, so the archive's first record is not the
  // first in name order.
  AddCards(ctx(), kCards);
  ArchiveGroupRange(ctx(), "C", "C");
  ArchiveGroupRange(ctx(), "B", "B");
  DeleteGroupRange(ctx(), kAllFirst, kAllLast);
  EXPECT_EQ(RetrieveGroupRange(ctx(), kAllFirst, kAllLast), 4);
  EXPECT_EQ(Active(), (std::vector<std::string>{"Ann Able", "Ann Able Jr", "Bea Baker", "Cy Cole"}));
}

TEST_F(GroupUtilityTest, ArchiveDeleteRetrieveBringsTheCardsBackUnchanged) {
  std::vector<store::NameRecord> cards;
  for (const Card& c : kCards) cards.push_back(testing::RecordOf(c));
  cards[1].COMMENT3 = Pad("a comment \xE9 in code page 437", 50);
  cards[1].TELECOPY = Pad("3125550000", 10);
  for (const auto& c : cards) store::Insert(ctx().isam, store::kNamesChannel, c);
  const std::vector<store::NameRecord> before = ReadCards(ctx());

  con().Keys({Key::Char('B'), Key::Char('b'), k::Esc});  // B to b: B, C, Z, a and b
  ArchiveNames(ctx());
  con().Keys({Key::Char('B'), Key::Char('b'), k::Esc});
  DeleteNamesByGroup(ctx());
  EXPECT_EQ(Active(), (std::vector<std::string>{"Di Dunn", "Ed Eads"}));
  con().Keys({Key::Char('B'), Key::Char('b'), k::Esc});
  RetrieveNames(ctx());

  const std::vector<store::NameRecord> after = ReadCards(ctx());
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(store::ToRecord(after[i]), store::ToRecord(before[i])) << RTrim(before[i].NAME);
  }
}

TEST_F(GroupUtilityTest, ACancelledSelectionChangesNothingAndMakesNoArchive) {
  AddCards(ctx(), kCards);
  con().Keys({k::Esc, Key::Char('B'), k::Esc, k::F(1), k::Esc});
  DeleteNamesByGroup(ctx());
  ArchiveNames(ctx());
  RetrieveNames(ctx());
  EXPECT_EQ(Active().size(), kCards.size());
  EXPECT_FALSE(platform::FileExists("Archive.MDB"));

  // Nothing archived yet: nothing to retrieve, and still no archive file.
  con().Keys({k::F(1), k::F(1)});
  RunUntilKeysRunOut(RetrieveNames);
  EXPECT_EQ(con().TextAt(15, 46, 21), "    0 Items Retrieved");
  EXPECT_FALSE(platform::FileExists("Archive.MDB"));
}

TEST_F(GroupUtilityTest, AnUnusableArchiveIsReportedAndClosed) {
  AddCards(ctx(), kCards);
  std::ofstream("Archive.MDB", std::ios::binary) << std::string(4096, 'x');
  for (void (*utility)(Context&) : {ArchiveNames, RetrieveNames}) {
    con().ResetBells();
    con().Keys({k::F(1), k::F(1)});
    RunUntilKeysRunOut(utility);
    EXPECT_EQ(con().TextAt(12, 42, 33), "The work could not be completed :");
    EXPECT_EQ(con().TextAt(14, 42, 11), "Archive.MDB");
    EXPECT_EQ(con().Bells(), 1);
    EXPECT_FALSE(ctx().isam.IsOpen(store::kArchiveChannel));
    con().Keys({k::F(1), k::F(1), k::Esc});
    utility(ctx());
    EXPECT_FALSE(ctx().isam.IsOpen(store::kArchiveChannel));
    EXPECT_EQ(ctx().isam.GetIndex(store::kNamesChannel), "AssocName");
  }
  EXPECT_EQ(Active().size(), kCards.size());
}

}  // namespace
}  // namespace pelm

namespace pelm {
namespace {

// The UID kept for the card of record id `id`; "" without one.
std::string UidOf(engine::Isam& isam, engine::RecordId id) {
  isam.SetIndex(store::kNamesUidChannel, "Record");
  isam.SeekEqual(store::kNamesUidChannel, {static_cast<std::int32_t>(id)});
  store::ExchangeUidRecord row;
  if (!isam.AtEnd(store::kNamesUidChannel)) store::Retrieve(isam, store::kNamesUidChannel, row);
  isam.SetIndex(store::kNamesUidChannel, "Uid");
  return row.RECORD == id ? RTrim(row.UID) : "";
}

// A card made in pelm is given a random UID as it is stored; archived,
// removed by group (housekeeping, so marked) and retrieved, it is the same
// card to other programs.
TEST_F(GroupUtilityTest, ACardArchivedRemovedAndRetrievedKeepsItsUid) {
  store::OpenExchangeTables(ctx().isam);
  store::NameRecord card = testing::RecordOf({"Ann *Able", "", "B", "5550001"});
  ASSERT_EQ(CommitNewCard(ctx().isam, card), CardCommit::kSaved);
  const engine::RecordId first = ctx().isam.CurrentRecordId(store::kNamesChannel);
  const std::string uid = UidOf(ctx().isam, first);
  EXPECT_EQ(uid.size(), 36u) << uid;
  store::NameRecord other = testing::RecordOf({"Bea *Baker", "", "B", "5550002"});
  ASSERT_EQ(CommitNewCard(ctx().isam, other), CardCommit::kSaved);
  EXPECT_NE(UidOf(ctx().isam, ctx().isam.CurrentRecordId(store::kNamesChannel)), uid) << "random, one each";

  EXPECT_EQ(ArchiveGroupRange(ctx(), "B", "B"), 2);
  EXPECT_EQ(DeleteGroupRange(ctx(), "B", "B"), 2);
  ctx().isam.SeekEqual(store::kNamesKeptChannel, {static_cast<std::int32_t>(first)});
  ASSERT_FALSE(ctx().isam.AtEnd(store::kNamesKeptChannel));
  store::KeptCardRecord mark;
  store::Retrieve(ctx().isam, store::kNamesKeptChannel, mark);
  EXPECT_EQ(mark.MARK, "H") << "removed by housekeeping";

  EXPECT_EQ(RetrieveGroupRange(ctx(), "B", "B"), 2);
  std::vector<std::string> back;
  for (ctx().isam.SetIndex(store::kNamesChannel, "AssocName"), ctx().isam.MoveFirst(store::kNamesChannel);
       !ctx().isam.AtEnd(store::kNamesChannel); ctx().isam.MoveNext(store::kNamesChannel)) {
    back.push_back(UidOf(ctx().isam, ctx().isam.CurrentRecordId(store::kNamesChannel)));
  }
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], uid) << "Ann Able is Ann Able again";
}

}  // namespace
}  // namespace pelm
