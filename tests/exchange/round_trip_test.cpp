// The calendar and the cards exported and imported into an empty data
// directory give back every field; the UIDs stay the same from export to
// export; an export read back into its own directory stores nothing.
#include <gtest/gtest.h>

#include <regex>

#include "exchange/exchange_samples.h"
#include "exchange/exchange_world.h"
#include "model/dates.h"
#include "model/text.h"

namespace pelm {
namespace {

using store::AppointmentRecord;
using store::NameRecord;
using testing::Calendar;
using testing::Cards;
using testing::Entry;
using testing::ExchangeWorld;

// Two exports of the same data may carry different times on their DTSTAMP lines, so those lines
// are taken out before exports are compared. The pattern stops at the carriage return and takes
// the CR LF with it, so a match is one whole line and its neighbours stay intact.
std::string WithoutStamps(const std::string& ics) {
  return std::regex_replace(ics, std::regex("DTSTAMP:[^\r]*\r\n"), "");
}

TEST(RoundTrip, TheCalendarComesBackFieldForField) {
  // Declared outside the inner block because `from` is destroyed before `to` is built: the text
  // alone carries the entries across.
  std::string exported, again;
  {
    ExchangeWorld from;
    for (const AppointmentRecord& r : Calendar()) store::Insert(from.isam, store::kTimeChannel, r);
    exported = from.ExportCalendar();
    EXPECT_EQ(WithoutStamps(from.ExportCalendar()), WithoutStamps(exported)) << "the UIDs stay as they were";
    EXPECT_NE(from.err().find("13 entries exported"), std::string::npos) << from.err();
  }
  ExchangeWorld to;
  ASSERT_EQ(to.ImportText(exported), 0) << to.err();
  // The 13 is the number of entries Calendar() gives, spelled out in the expected messages; adding
  // a sample there means changing it here too.
  EXPECT_NE(to.err().find("13 read: 13 stored, 0 skipped, 0 refused; 13 entries added"), std::string::npos)
      << to.err();
  const std::vector<AppointmentRecord> want = Calendar(), got = to.Entries();
  // Stops the test on a difference, since the loop indexes both lists. Entries are compared by
  // position, so their order has to survive the trip as well.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(store::ToRecord(got[i]), store::ToRecord(want[i])) << "entry " << i << " " << want[i].EVENT;
  }
  again = to.ExportCalendar();
  EXPECT_EQ(WithoutStamps(again), WithoutStamps(exported)) << "the UIDs travel with the entries";
}

TEST(RoundTrip, TheCardsComeBackFieldForField) {
  std::string exported;
  {
    ExchangeWorld from;
    for (const NameRecord& r : Cards()) store::Insert(from.isam, store::kNamesChannel, r);
    exported = from.ExportCards();
    // Cards are compared whole, with no stamps removed: two exports of unchanged cards must agree
    // byte for byte.
    EXPECT_EQ(from.ExportCards(), exported);
  }
  ExchangeWorld to;
  ASSERT_EQ(to.ImportText(exported, "cards.vcf"), 0) << to.err();
  EXPECT_NE(to.err().find("7 read: 7 stored, 0 skipped, 0 refused; 7 cards added"), std::string::npos) << to.err();
  const std::vector<NameRecord> want = Cards(), got = to.Cards();
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(store::ToRecord(got[i]), store::ToRecord(want[i])) << "card " << i << " " << want[i].NAME;
  }
  EXPECT_EQ(to.ExportCards(), exported);
}

TEST(RoundTrip, AnExportReadBackIntoItsOwnDirectoryStoresNothing) {
  ExchangeWorld w;
  for (const AppointmentRecord& r : Calendar()) store::Insert(w.isam, store::kTimeChannel, r);
  for (const NameRecord& r : Cards()) store::Insert(w.isam, store::kNamesChannel, r);
  const std::string ics = w.ExportCalendar(), vcf = w.ExportCards();
  ASSERT_EQ(w.ImportText(ics), 0);
  EXPECT_NE(w.err().find("13 read: 0 stored, 13 skipped"), std::string::npos) << w.err();
  ASSERT_EQ(w.ImportText(vcf, "in.vcf"), 0);
  EXPECT_NE(w.err().find("7 read: 0 stored, 7 skipped"), std::string::npos) << w.err();

  // An entry deleted since is taken again: its UID named a record of this
  // file that is gone.
  w.isam.SetIndex(store::kTimeChannel, "");
  // Delete is given no record: it takes the one made current by MoveFirst, which in turn follows
  // the index set just before.
  w.isam.MoveFirst(store::kTimeChannel);
  w.isam.Delete(store::kTimeChannel);
  ASSERT_EQ(w.ImportText(ics), 0);
  // The deleted entry is the 1 stored; the other 12 are still known by their UIDs.
  EXPECT_NE(w.err().find("13 read: 1 stored, 12 skipped"), std::string::npos) << w.err();
  ASSERT_EQ(w.ImportText(ics), 0);
  // The entry taken again must now be recognised under the UID in the file, or each further import
  // would add another copy.
  EXPECT_NE(w.err().find("13 read: 0 stored, 13 skipped"), std::string::npos) << w.err();
}

TEST(RoundTrip, TwoDirectoriesNeverGiveOutTheSameUid) {
  // Each call builds its own directory and inserts the same entry, so a difference between the
  // UIDs cannot come from the data.
  auto uids = [] {
    ExchangeWorld w;
    store::Insert(w.isam, store::kTimeChannel, Calendar()[0]);
    std::smatch m;
    // Kept in a variable because the match holds iterators into this string until str() has copied
    // the UID out.
    const std::string ics = w.ExportCalendar();
    return std::regex_search(ics, m, std::regex("UID:([^\r]*)")) ? m[1].str() : "";
  };
  const std::string a = uids(), b = uids();
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{16}-1@pelm"))) << a;
  EXPECT_NE(a, b);
}

TEST(CalendarExport, PassesOverWhatIsNoDayOrTime) {
  ExchangeWorld w;
  store::Insert(w.isam, store::kTimeChannel, Entry(0, 0, 0, ' ', 0, "Day 0"));
  store::Insert(w.isam, store::kTimeChannel, Entry(100, 25 * 3600, 0, ' ', 0, "Hour 25"));
  store::Insert(w.isam, store::kTimeChannel, Entry(100, 9 * 3600 + 75, 0, ' ', 0, "Minute 75"));
  // Same day as the two entries above, differing only in time and text: 32400 is exported, while
  // 90000 (past the 86400 of a full day) and 32475 are not.
  store::Insert(w.isam, store::kTimeChannel, Entry(100, 9 * 3600, 0, ' ', 0, "Sound"));
  const std::string ics = w.ExportCalendar();
  EXPECT_NE(ics.find("SUMMARY:Sound"), std::string::npos);
  EXPECT_EQ(ics.find("SUMMARY:Day 0"), std::string::npos);
  EXPECT_NE(w.err().find("1 entry exported; 3 passed over"), std::string::npos) << w.err();
}

}  // namespace
}  // namespace pelm
