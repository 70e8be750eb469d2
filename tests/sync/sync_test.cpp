// The two-way sync, case by case of its table: what each side changed
// since the last sync, and what the other side then holds (sync/book_sync.h).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

#include "sync/sync_world.h"

namespace pelm {
namespace {

using testing::CardFile;
using testing::EventFile;
using testing::SyncWorld;
using testing::WrittenBytes;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A record made in pelm gets a file named from its UID, in both books; a
// second sync with nothing changed writes nothing at all, neither a file
// nor a page of the database.
TEST(Sync, RecordsMadeInPelmGetAFileEachAndASecondSyncWritesNothing) {
  SyncWorld w;
  w.AddEntry(12, 23, 9, 30, "Dentist");
  w.AddCard("Anna Berger", "Chicago");
  ASSERT_EQ(w.Sync(), 0) << w.err();
  const auto events = SyncWorld::Files(w.calendar());
  const auto cards = SyncWorld::Files(w.contacts());
  ASSERT_EQ(events.size(), 1u) << w.err();
  ASSERT_EQ(cards.size(), 1u) << w.err();
  const std::string uid = *SyncWorld::Uids(w.calendar()).begin();
  EXPECT_EQ(events.begin()->first, uid + ".ics");
  EXPECT_TRUE(Has(events.begin()->second, "SUMMARY:Dentist")) << events.begin()->second;
  EXPECT_TRUE(Has(cards.begin()->second, "FN:Anna Berger"));
  EXPECT_TRUE(Has(w.err(), "calendar/" + uid + ".ics: event \"Dentist\": new in pelm: file written")) << w.err();

  const auto calendar_before = std::filesystem::last_write_time(w.dir() / "Calendar.MDB");
  const long long before = WrittenBytes();
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_EQ(WrittenBytes(), before) << w.err();
  EXPECT_EQ(std::filesystem::last_write_time(w.dir() / "Calendar.MDB"), calendar_before);
  EXPECT_TRUE(Has(w.err(), "calendar: nothing changed")) << w.err();
  EXPECT_TRUE(Has(w.err(), "contacts: nothing changed")) << w.err();
  EXPECT_EQ(SyncWorld::Files(w.calendar()), events);
}

// A file new, changed or removed in the folder does the same to pelm's
// records - whatever its SEQUENCE or REV say, which an edit need not raise.
// (Each folder keeps a second file: one that holds none of the files of
// the last sync stops the sync, a case of its own below.)
TEST(Sync, WhatTheFolderChangedPelmChangesToo) {
  SyncWorld w;
  SyncWorld::Put(w.calendar(), "lunch.ics", EventFile("lunch-1", "Lunch", "20261223T120000"));
  SyncWorld::Put(w.calendar(), "other.ics", EventFile("other-1", "Other", "20261224T080000"));
  SyncWorld::Put(w.contacts(), "tom.vcf", CardFile("tom-1", "Tom Becker", "ADR:;;1 Main St;Springfield;IL;62701;\r\n"));
  SyncWorld::Put(w.contacts(), "ann.vcf", CardFile("ann-1", "Ann Other"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_EQ(w.Events(), (std::vector<std::string>{"Lunch", "Other"}));
  ASSERT_EQ(w.Cards().size(), 2u);
  EXPECT_TRUE(Has(w.err(), "lunch.ics: event \"Lunch\": new in the folder: added to pelm")) << w.err();

  SyncWorld::Put(w.calendar(), "lunch.ics", EventFile("lunch-1", "Lunch with Tom", "20261223T123000"));
  SyncWorld::Put(w.contacts(), "tom.vcf", CardFile("tom-1", "Tom Becker", "ADR:;;9 Oak Ave;Springfield;IL;62701;\r\n"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  ASSERT_EQ(w.Entries().size(), 2u);
  EXPECT_EQ(RTrim(w.Entries()[0].EVENT), "Lunch with Tom");
  EXPECT_EQ(w.Entries()[0].TIME, 12 * 3600 + 30);
  EXPECT_EQ(RTrim(w.Cards()[1].STREET), "9 Oak Ave");  // tom.vcf was read after ann.vcf
  EXPECT_TRUE(Has(w.err(), "lunch.ics: event \"Lunch with Tom\": changed in the folder: updated in pelm")) << w.err();
  // pelm writes nothing back of what it just took.
  EXPECT_EQ(SyncWorld::Files(w.calendar()).size(), 2u);
  EXPECT_TRUE(Has(SyncWorld::Files(w.calendar())["lunch.ics"], "DTSTAMP:20261201T100000Z"));

  std::filesystem::remove(w.calendar() / "lunch.ics");
  std::filesystem::remove(w.contacts() / "tom.vcf");
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_EQ(w.Events(), std::vector<std::string>{"Other"});
  ASSERT_EQ(w.Cards().size(), 1u);
  EXPECT_EQ(RTrim(w.Cards()[0].NAME), "Ann Other");
  EXPECT_TRUE(Has(w.err(), "lunch.ics: event \"Lunch with Tom\": removed from the folder: removed from pelm")) << w.err();
  // Nothing pelm knew of it is left: the same file again is new.
  SyncWorld::Put(w.calendar(), "lunch.ics", EventFile("lunch-1", "Lunch", "20261223T120000"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_EQ(w.Entries().size(), 2u) << w.err();
}

// What pelm changed goes to the folder: an edit rewrites the file from its
// own text (SEQUENCE raised, everything else kept), an F10 deletion removes
// it, and housekeeping leaves it where it is, never to come back.
TEST(Sync, WhatPelmChangedTheFolderGets) {
  SyncWorld w;
  SyncWorld::Put(w.calendar(), "lunch.ics",
                 EventFile("lunch-1", "Lunch", "20261223T120000", "ATTENDEE:mailto:tom@example.org\r\n"));
  SyncWorld::Put(w.calendar(), "trip.ics", EventFile("trip-1", "Trip", "20261228T080000"));
  SyncWorld::Put(w.calendar(), "old.ics", EventFile("old-1", "Old", "20261227T080000"));
  SyncWorld::Put(w.contacts(), "tom.vcf", CardFile("tom-1", "Tom Becker", "EMAIL:tom@example.org\r\n"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  ASSERT_EQ(w.Entries().size(), 3u);
  const auto ids = [&] {
    std::map<std::string, engine::RecordId> by;
    w.isam.SetIndex(store::kTimeChannel, "");
    for (w.isam.MoveFirst(store::kTimeChannel); !w.isam.AtEnd(store::kTimeChannel); w.isam.MoveNext(store::kTimeChannel)) {
      store::AppointmentRecord r;
      store::Retrieve(w.isam, store::kTimeChannel, r);
      by[RTrim(r.EVENT)] = w.isam.CurrentRecordId(store::kTimeChannel);
    }
    w.isam.SetIndex(store::kTimeChannel, "CalDate");
    return by;
  }();
  w.ChangeEvent(ids.at("Lunch"), "Lunch at noon");
  w.Remove(Book::kCalendar, ids.at("Trip"), Removal::kDeleted);
  w.Remove(Book::kCalendar, ids.at("Old"), Removal::kHousekeeping);
  w.ChangeCity(1, "Peoria");
  ASSERT_EQ(w.Sync(), 0) << w.err();
  auto files = SyncWorld::Files(w.calendar());
  ASSERT_EQ(files.count("trip.ics"), 0u) << w.err();
  ASSERT_EQ(files.count("old.ics"), 1u) << w.err();
  const std::string& lunch = files["lunch.ics"];
  EXPECT_TRUE(Has(lunch, "SUMMARY:Lunch at noon")) << lunch;
  EXPECT_TRUE(Has(lunch, "ATTENDEE:mailto:tom@example.org")) << lunch;
  EXPECT_TRUE(Has(lunch, "SEQUENCE:1")) << lunch;
  EXPECT_TRUE(Has(SyncWorld::Files(w.contacts())["tom.vcf"], "EMAIL:tom@example.org"));
  EXPECT_TRUE(Has(SyncWorld::Files(w.contacts())["tom.vcf"], "Peoria"));
  EXPECT_TRUE(Has(w.err(), "lunch.ics: event \"Lunch at noon\": changed in pelm: file written")) << w.err();
  EXPECT_TRUE(Has(w.err(), "trip.ics: event \"Trip\": deleted in pelm: file removed")) << w.err();

  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_EQ(w.Events(), std::vector<std::string>{"Lunch at noon"}) << w.err();
  EXPECT_TRUE(Has(w.err(), "calendar: nothing changed")) << w.err();
  EXPECT_EQ(SyncWorld::Files(w.calendar()), files);
}

// The record id of the entry whose event is `event`.
engine::RecordId EntryId(SyncWorld& w, const std::string& event) {
  w.isam.SetIndex(store::kTimeChannel, "");
  engine::RecordId found = 0;
  for (w.isam.MoveFirst(store::kTimeChannel); !w.isam.AtEnd(store::kTimeChannel); w.isam.MoveNext(store::kTimeChannel)) {
    store::AppointmentRecord r;
    store::Retrieve(w.isam, store::kTimeChannel, r);
    if (RTrim(r.EVENT) == event) found = w.isam.CurrentRecordId(store::kTimeChannel);
  }
  w.isam.SetIndex(store::kTimeChannel, "CalDate");
  return found;
}

// Changed on both sides: pelm's record stays, the file stays, the conflict
// is told at every sync until a side is taken; then that side's version is
// on both.
TEST(Sync, AChangeOnBothSidesIsAConflictUntilASideIsTaken) {
  struct Case {
    exchange::Prefer prefer;
    const char* in_pelm;    // the event in pelm afterwards
    const char* in_folder;  // the SUMMARY in the file afterwards
  };
  for (const Case& c : {Case{exchange::Prefer::kFile, "Lunch (phone)", "Lunch (phone)"},
                        Case{exchange::Prefer::kPelm, "Lunch (pelm)", "Lunch (pelm)"}}) {
    SyncWorld w;
    SyncWorld::Put(w.calendar(), "lunch.ics", EventFile("lunch-1", "Lunch", "20261223T120000"));
    ASSERT_EQ(w.Sync(), 0) << w.err();
    w.ChangeEvent(EntryId(w, "Lunch"), "Lunch (pelm)");
    const std::string phone = EventFile("lunch-1", "Lunch (phone)", "20261223T120000");
    SyncWorld::Put(w.calendar(), "lunch.ics", phone);
    for (int sync = 0; sync < 2; ++sync) {
      ASSERT_EQ(w.Sync(), 0) << w.err();
      EXPECT_TRUE(Has(w.err(), "lunch.ics: event \"Lunch (phone)\": conflict: changed in pelm and in the folder")) << w.err();
      EXPECT_TRUE(Has(w.err(), "1 conflict")) << w.err();
      EXPECT_EQ(w.Events(), std::vector<std::string>{"Lunch (pelm)"});
      EXPECT_EQ(SyncWorld::Files(w.calendar())["lunch.ics"], phone);
    }
    ASSERT_EQ(w.Sync([&](sync::Request& r) { r.prefer = c.prefer; }), 0) << w.err();
    EXPECT_TRUE(Has(w.err(), "conflict resolved")) << w.err();
    EXPECT_EQ(w.Events(), std::vector<std::string>{c.in_pelm});
    EXPECT_TRUE(Has(SyncWorld::Files(w.calendar())["lunch.ics"], std::string("SUMMARY:") + c.in_folder));
    ASSERT_EQ(w.Sync(), 0) << w.err();
    EXPECT_TRUE(Has(w.err(), "calendar: nothing changed")) << w.err();
  }
}

// A removal on one side meets a change on the other: the change wins, and
// nothing is lost.
TEST(Sync, ARemovalGivesWayToAChangeOnTheOtherSide) {
  SyncWorld w;
  SyncWorld::Put(w.calendar(), "lunch.ics", EventFile("lunch-1", "Lunch", "20261223T120000"));
  SyncWorld::Put(w.calendar(), "trip.ics", EventFile("trip-1", "Trip", "20261228T080000"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  // Removed from the folder, changed in pelm: written again.
  std::filesystem::remove(w.calendar() / "lunch.ics");
  w.ChangeEvent(EntryId(w, "Lunch"), "Lunch, moved");
  // Deleted in pelm, changed in the folder: back in pelm.
  w.Remove(Book::kCalendar, EntryId(w, "Trip"), Removal::kDeleted);
  SyncWorld::Put(w.calendar(), "trip.ics", EventFile("trip-1", "Trip to Peoria", "20261228T080000"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_TRUE(Has(SyncWorld::Files(w.calendar())["lunch.ics"], "SUMMARY:Lunch\\, moved")) << w.err();
  EXPECT_TRUE(Has(w.err(), "lunch.ics: event \"Lunch, moved\": removed from the folder, but changed in pelm: written again"))
      << w.err();
  EXPECT_TRUE(Has(w.err(), "trip.ics: event \"Trip to Peoria\": deleted in pelm, but changed in the folder: brought back"))
      << w.err();
  EXPECT_EQ(w.Events(), (std::vector<std::string>{"Lunch, moved", "Trip to Peoria"}));
}

// A file pelm cannot read and a link are told and left alone: never read
// into pelm, written, followed or removed, whatever pelm does with the
// records they held.
TEST(Sync, UnreadableFilesAndLinksAreLeftAlone) {
  SyncWorld w;
  SyncWorld::Put(w.calendar(), "lunch.ics", EventFile("lunch-1", "Lunch", "20261223T120000"));
  SyncWorld::Put(w.calendar(), "keep.ics", EventFile("keep-1", "Keep", "20261224T120000"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  const std::string broken = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:Half\r\n";
  SyncWorld::Put(w.calendar(), "lunch.ics", broken);
  SyncWorld::Put(w.calendar(), "new-broken.ics", "not a calendar\r\n");
  const std::filesystem::path elsewhere = w.dir() / "elsewhere.ics";
  SyncWorld::Put(w.dir(), "elsewhere.ics", EventFile("linked-1", "Linked", "20261225T120000"));
  std::filesystem::create_symlink(elsewhere, w.calendar() / "linked.ics");
  w.ChangeEvent(EntryId(w, "Lunch"), "Lunch, changed in pelm");
  for (int sync = 0; sync < 2; ++sync) {
    ASSERT_EQ(w.Sync(), 0) << w.err();
    // Why, the first time; at every sync after, until the file changes.
    EXPECT_TRUE(Has(w.err(), sync == 0 ? "lunch.ics: cannot be read (line 3: the file ends inside the VEVENT"
                                       : "lunch.ics: cannot be read; left alone"))
        << w.err();
    EXPECT_TRUE(Has(w.err(), "new-broken.ics: cannot be read")) << w.err();
    EXPECT_TRUE(Has(w.err(), "linked.ics: a symbolic link; left alone")) << w.err();
    EXPECT_EQ(SyncWorld::Files(w.calendar())["lunch.ics"], broken);
    EXPECT_EQ(SyncWorld::Files(w.calendar())["new-broken.ics"], "not a calendar\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(w.calendar() / "linked.ics"));
    EXPECT_EQ(w.Events(), (std::vector<std::string>{"Keep", "Lunch, changed in pelm"}));
  }
  // Mended, it is read again: both sides changed.
  SyncWorld::Put(w.calendar(), "lunch.ics", EventFile("lunch-1", "Lunch, mended", "20261223T120000"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_TRUE(Has(w.err(), "lunch.ics: event \"Lunch, mended\": conflict")) << w.err();
}

// A repeating event is one file: an occurrence changed in pelm goes into it
// as an override, one deleted as an EXDATE, each once.
TEST(Sync, ASeriesIsOneFileWithPelmsChangesAsOverridesAndExdates) {
  SyncWorld w;
  SyncWorld::Put(w.calendar(), "standup.ics",
                 EventFile("standup-1", "Stand-up", "20261228T090000", "RRULE:FREQ=WEEKLY;COUNT=6\r\n"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  ASSERT_EQ(w.Entries().size(), 6u);
  std::vector<engine::RecordId> ids;
  for (std::size_t i = 1; i <= 6; ++i) ids.push_back(static_cast<engine::RecordId>(i));
  w.ChangeEvent(ids[1], "Stand-up, long one");
  w.Remove(Book::kCalendar, ids[2], Removal::kDeleted);
  ASSERT_EQ(w.Sync(), 0) << w.err();
  const auto files = SyncWorld::Files(w.calendar());
  ASSERT_EQ(files.size(), 1u);
  const std::string& text = files.begin()->second;
  EXPECT_TRUE(Has(text, "RRULE:FREQ=WEEKLY;COUNT=6")) << text;
  EXPECT_TRUE(Has(text, "RECURRENCE-ID:20270104T090000")) << text;
  EXPECT_TRUE(Has(text, "SUMMARY:Stand-up\\, long one")) << text;
  EXPECT_TRUE(Has(text, "EXDATE:20270111T090000")) << text;
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_TRUE(Has(w.err(), "calendar: nothing changed")) << w.err();
  // Another change in pelm keeps the EXDATE once.
  w.ChangeEvent(ids[3], "Stand-up, short one");
  ASSERT_EQ(w.Sync(), 0) << w.err();
  const std::string again = SyncWorld::Files(w.calendar()).begin()->second;
  EXPECT_EQ(again.find("EXDATE"), again.rfind("EXDATE")) << again;
  EXPECT_TRUE(Has(again, "SUMMARY:Stand-up\\, short one")) << again;
}

}  // namespace
}  // namespace pelm
