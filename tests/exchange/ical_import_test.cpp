// The import of iCalendar files: a web calendar's export, the mapping of
// what the record cannot hold, repeating events, to-dos, files that cannot
// be read, and what a second import of the same file does.
#include <gtest/gtest.h>

#include <algorithm>

#include "exchange/exchange_world.h"
#include "model/dates.h"
#include "model/text.h"

namespace pelm {
namespace {

using store::AppointmentRecord;
using testing::Crlf;
using testing::ExchangeWorld;
using testing::Fixture;

// The title must match whole once its padding is trimmed, so "Stand-up" does not pick up "Stand-up
// (moved to Tuesday)". The matches keep the order of `all`, which lets callers index into them by
// date when `all` comes from Entries().
std::vector<AppointmentRecord> Titled(const std::vector<AppointmentRecord>& all, const std::string& event) {
  std::vector<AppointmentRecord> out;
  for (const AppointmentRecord& r : all) {
    if (RTrim(r.EVENT) == event) out.push_back(r);
  }
  return out;
}

// The record's own packing of hours and minutes, not seconds: At(1, 30) is 3600 + 30 = 3630. It
// serves for durations as well as for times of day, and At(0, 0) is the value of an entry without
// a time.
std::int32_t At(int h, int m) { return h * 3600 + m; }

// The lines of an event with one alarm.
std::string Alarmed(const char* start, const char* summary, const char* trigger) {
  // The alarm is nested among the event's lines, and BEGIN:VEVENT, the UID and END:VEVENT are left
  // to the caller. `trigger` is a whole property line, its name included.
  return Crlf({start, summary, "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:x", trigger, "END:VALARM"});
}

// A calendar of one component.
std::string Calendar(const std::string& component) {
  return Crlf({"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Test//Test//EN"}) + component + "END:VCALENDAR\r\n";
}

// One fixture runs through every main path of the import: zones, a spread rule with exceptions,
// all-day events, a permanent entry and to-dos. The counts at the end tie the parts together, so a
// change to the fixture has to be carried through to all of them.
TEST(CalendarImport, TakesAWebCalendarsExport) {
  ExchangeWorld w;  // today is 22 December 2026, local time is Chicago's
  ASSERT_EQ(w.Import(Fixture("web-calendar.ics")), 0) << w.err();
  const std::vector<AppointmentRecord> all = w.Entries();

  // 10:00-11:30 in Berlin is 3:00-4:30 in Chicago; the alarm a day before
  // is the lead; the location follows the description in the comments.
  const auto review = Titled(all, "Budget review");
  ASSERT_EQ(review.size(), 1u);
  EXPECT_EQ(review[0].DATE, SerialOf(2026, 12, 15));
  EXPECT_EQ(review[0].TIME, At(3, 0));
  EXPECT_EQ(review[0].DURATION, At(1, 30));
  EXPECT_EQ(review[0].MERIDIAN, " ");
  // LEAD is the day the notice begins, so the difference gives back the number of days: 15
  // December less 14 December is 1.
  EXPECT_EQ(review[0].DATE - review[0].LEAD, 1);
  EXPECT_EQ(RTrim(review[0].COMMENT1), "Quarterly numbers, bring the slides.");
  EXPECT_EQ(RTrim(review[0].COMMENT2), "Location: Room 4.12");

  // The weekly stand-up is spread over the Mondays from a year before today
  // (the rule starts on 5 January 2026) to two years after, less the
  // EXDATE of 28 December 2026 and the Monday moved to a Tuesday.
  const auto standups = Titled(all, "Stand-up");
  // The moved occurrence is a component of its own with its own title, so it is counted apart from
  // the rule's entries.
  const auto moved = Titled(all, "Stand-up (moved to Tuesday)");
  std::vector<DaySerial> days;
  for (const auto& r : standups) days.push_back(r.DATE);
  // The first and last elements are the earliest and latest days because Entries() reads by the
  // CalDate index.
  EXPECT_EQ(days.front(), SerialOf(2026, 1, 5));
  EXPECT_LE(days.back(), SerialOf(2028, 12, 22));
  EXPECT_EQ(std::count(days.begin(), days.end(), SerialOf(2026, 12, 28)), 0);
  // 4 January 2027 is the Monday whose occurrence was moved to Tuesday the 5th; the rule must not
  // fill the day again.
  EXPECT_EQ(std::count(days.begin(), days.end(), SerialOf(2027, 1, 4)), 0);
  EXPECT_EQ(std::count(days.begin(), days.end(), SerialOf(2026, 12, 21)), 1);
  EXPECT_EQ(standups.size(), 153u);  // 155 Mondays from 5 Jan 2026 to 18 Dec 2028, less two
  // 9:00 in Berlin is 2:00 in Chicago, but 3:00 in the weeks when one of
  // the two has moved its clocks and the other not yet: three Mondays in
  // March 2026, two in 2027 and 2028, one each autumn.
  int at_three = 0;
  for (const auto& r : standups) {
    // Day serials are so numbered that Mondays are the multiples of 7, which makes the remainder a
    // test of the weekday.
    EXPECT_EQ(r.DATE % 7, 0) << "a Monday";
    EXPECT_TRUE(r.TIME == At(2, 0) || r.TIME == At(3, 0));
    at_three += r.TIME == At(3, 0);
  }
  // The spring weeks give 3 + 2 + 2 and the three autumns one each, 10 in all. A conversion with
  // one fixed offset between the zones would find none.
  EXPECT_EQ(at_three, 10);
  // Index 10 is the eleventh Monday, 70 days after 5 January 2026. Both Mondays left out of the
  // series come later, so they do not shift the index.
  EXPECT_EQ(Titled(all, "Stand-up")[10].TIME, At(3, 0)) << "16 March 2026";
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].DATE, SerialOf(2027, 1, 5));
  EXPECT_EQ(moved[0].TIME, At(3, 0));

  // All-day events have no time; the holidays keep their first day.
  const auto holidays = Titled(all, "Christmas holidays");
  ASSERT_EQ(holidays.size(), 1u);
  EXPECT_EQ(holidays[0].DATE, SerialOf(2026, 12, 24));
  EXPECT_EQ(holidays[0].TIME, 0);
  // The days the holidays last are not turned into a duration; the loss is told in the account as
  // a cut, checked below.
  EXPECT_EQ(holidays[0].DURATION, 0);
  const auto tax = Titled(all, "Tax return due");
  ASSERT_EQ(tax.size(), 1u);
  EXPECT_EQ(tax[0].TIME, 0);

  // A birthday from 1965: one permanent entry on its next occurrence.
  const auto birthday = Titled(all, "Anna's birthday");
  ASSERT_EQ(birthday.size(), 1u);
  EXPECT_EQ(birthday[0].DATE, SerialOf(2027, 4, 1));
  EXPECT_EQ(birthday[0].MERIDIAN, "P");
  EXPECT_EQ(birthday[0].TIME, 0);

  // The open to-do is a kind-A entry on its due day, announced two days
  // before; the completed one is skipped.
  const auto invoices = Titled(all, "Send the invoices");
  ASSERT_EQ(invoices.size(), 1u);
  EXPECT_EQ(invoices[0].MERIDIAN, "A");
  EXPECT_EQ(invoices[0].DATE, SerialOf(2026, 12, 30));
  EXPECT_EQ(invoices[0].DATE - invoices[0].LEAD, 2);
  EXPECT_TRUE(Titled(all, "Renew the passport").empty());

  // In order: the review, the stand-ups, the moved one, the holidays, the tax return, the birthday
  // and the to-do, 159 entries. They come from seven components, as the whole weekly rule counts
  // as one stored; the completed to-do makes the eighth read.
  EXPECT_EQ(all.size(), 1 + 153 + 1 + 1 + 1 + 1 + 1u);
  const std::string err = w.err();
  EXPECT_NE(err.find("line 62: event \"Christmas holidays\": cut: multi-day event kept on its first day"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("line 96: to-do \"Renew the passport\": skipped: completed to-do"), std::string::npos) << err;
  EXPECT_NE(err.find("web-calendar.ics: 8 read: 7 stored (1 of them cut), 1 skipped, 0 refused; 159 entries added"),
            std::string::npos)
      << err;
}

// Each row is one VEVENT with the record expected of it and the reason the account must give when
// something was lost. A mapping that loses nothing, such as a change of zone, must give no reason
// at all.
TEST(CalendarImport, MapsWhatTheRecordCannotHoldOneWayAndCountsIt) {
  struct Case {
    const char* what;
    std::string lines;  // of one VEVENT, between BEGIN and END
    DaySerial date;
    std::int32_t time, duration;
    int lead;
    std::string event, comment1, comment2;
    std::string cut;  // the reason given, "" for none
  };
  // Ten characters more than EVENT holds, so a cut to the field's width leaves exactly 50.
  const std::string long_title(60, 'x');
  // Some expected values follow from two limits. The party at 22:00 would last four hours, but the
  // day ends at 23:59, which leaves 1:59. The 14-hour shift from 8:00 ends at 22:00, before
  // midnight, so the 12:59 limit alone cuts it. A start at midnight becomes 0:01 because TIME 0
  // means no time, and a comment keeps the true start. An alarm 3 days before 2 January 1980 would
  // fall in 1979, so the lead shrinks to 1, which is 1 January.
  const Case cases[] = {
      {"a floating time as it stands", Crlf({"DTSTART:20261222T091500", "DURATION:PT45M", "SUMMARY:Dentist"}),
       SerialOf(2026, 12, 22), At(9, 15), At(0, 45), 0, "Dentist", "", "", ""},
      {"a time in UTC to local time", Crlf({"DTSTART:20261222T150000Z", "DTEND:20261222T160000Z", "SUMMARY:Call"}),
       SerialOf(2026, 12, 22), At(9, 0), At(1, 0), 0, "Call", "", "", ""},
      {"a zone the system knows by name",
       Crlf({"DTSTART;TZID=America/New_York:20261222T100000", "SUMMARY:Call"}), SerialOf(2026, 12, 22), At(9, 0),
       0, 0, "Call", "", "", ""},
      {"a zone nobody knows", Crlf({"DTSTART;TZID=Nowhere/Special:20261222T100000", "SUMMARY:Call"}),
       SerialOf(2026, 12, 22), At(10, 0), 0, 0, "Call", "", "", "unknown time zone: times taken as written"},
      {"no SUMMARY", Crlf({"DTSTART:20261222T100000"}), SerialOf(2026, 12, 22), At(10, 0), 0, 0, "(no title)", "",
       "", "no title: \"(no title)\" given"},
      {"a SUMMARY longer than the event", Crlf({"DTSTART:20261222T100000", ("SUMMARY:" + long_title).c_str()}),
       SerialOf(2026, 12, 22), At(10, 0), 0, 0, std::string(50, 'x'), "", "",
       "event text cut to 50 characters"},
      {"a start at midnight", Crlf({"DTSTART:20261222T000000", "DURATION:PT1H", "SUMMARY:Launch"}),
       SerialOf(2026, 12, 22), At(0, 1), At(1, 0), 0, "Launch", "Begins at midnight (12:00 A.M.)", "",
       "start at midnight given as 12:01 A.M."},
      {"a duration past midnight", Crlf({"DTSTART:20261222T220000", "DTEND:20261223T020000", "SUMMARY:Party"}),
       SerialOf(2026, 12, 22), At(22, 0), At(1, 59), 0, "Party", "", "",
       "duration cut at midnight: ends at 11:59 P.M."},
      {"a duration above the form's limit", Crlf({"DTSTART:20261222T080000", "DURATION:PT14H", "SUMMARY:Shift"}),
       SerialOf(2026, 12, 22), At(8, 0), At(12, 59), 0, "Shift", "", "", "duration cut to 12 hours 59 minutes"},
      {"a timed event of several days",
       Crlf({"DTSTART:20261222T090000", "DTEND:20261224T170000", "SUMMARY:Conference"}), SerialOf(2026, 12, 22),
       At(9, 0), At(12, 59), 0, "Conference", "", "", "multi-day event kept on its first day"},
      {"a one-day all-day event", Crlf({"DTSTART;VALUE=DATE:20261222", "SUMMARY:Holiday"}),
       SerialOf(2026, 12, 22), 0, 0, 0, "Holiday", "", "", ""},
      {"an alarm 400 days before",
       Alarmed("DTSTART:20261222T100000", "SUMMARY:Far", "TRIGGER:-P400D"),
       SerialOf(2026, 12, 22), At(10, 0), 0, 365, "Far", "", "", "lead cut to 365 days"},
      {"an alarm before 1980 begins on its first day",
       Alarmed("DTSTART:19800102T100000", "SUMMARY:Early", "TRIGGER:-P3D"),
       SerialOf(1980, 1, 2), At(10, 0), 0, 1, "Early", "", "", "lead cut to begin on 1 January 1980"},
      {"an alarm on the first day of 1980",
       Alarmed("DTSTART:19800103T100000", "SUMMARY:Early", "TRIGGER:-P2D"),
       SerialOf(1980, 1, 3), At(10, 0), 0, 2, "Early", "", "", ""},
      {"an alarm before the first day itself",
       Alarmed("DTSTART:19800101T100000", "SUMMARY:Early", "TRIGGER:-P1D"),
       SerialOf(1980, 1, 1), At(10, 0), 0, 0, "Early", "", "", "lead cut to begin on 1 January 1980"},
      {"an alarm 15 minutes before is no lead",
       Alarmed("DTSTART:20261222T100000", "SUMMARY:Near", "TRIGGER:-PT15M"),
       SerialOf(2026, 12, 22), At(10, 0), 0, 0, "Near", "", "", ""},
      {"the earliest of two alarms, one at a moment",
       Crlf({"DTSTART:20261222T100000", "SUMMARY:Two", "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:x",
             "TRIGGER:-P1D", "END:VALARM", "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:x",
             "TRIGGER;VALUE=DATE-TIME:20261219T150000Z", "END:VALARM"}),
       SerialOf(2026, 12, 22), At(10, 0), 0, 3, "Two", "", "", ""},
      {"a description of three lines flows into two",
       Crlf({"DTSTART:20261222T100000", "SUMMARY:Notes", "DESCRIPTION:First\\nSecond\\nThird"}),
       SerialOf(2026, 12, 22), At(10, 0), 0, 0, "Notes", "First Second Third", "", ""},
      {"a description too long for two lines",
       Crlf({"DTSTART:20261222T100000", "SUMMARY:Long",
             ("DESCRIPTION:" + std::string(45, 'a') + " " + std::string(45, 'b') + " " + std::string(20, 'c'))
                 .c_str()}),
       SerialOf(2026, 12, 22), At(10, 0), 0, 0, "Long", std::string(45, 'a'), std::string(45, 'b'),
       "comments cut to two lines of 50 characters"},
      {"text beyond code page 437", Crlf({"DTSTART:20261222T100000", "SUMMARY:Caf\xC3\xA9 \xE6\x97\xA5"}),
       SerialOf(2026, 12, 22), At(10, 0), 0, 0, "Caf\x82 Ri", "", "", "characters code page 437 lacks given in Latin letters"},
  };
  // A new world for each row gives it an empty calendar, so the one record found is the row's own,
  // and nothing in it can be taken for already present.
  for (const Case& c : cases) {
    ExchangeWorld w;
    // The UID is added here because no row is about it. An ASSERT leaves the whole test and not
    // just the row, so the rows after a failed one do not run.
    ASSERT_EQ(w.ImportText(Calendar("BEGIN:VEVENT\r\nUID:case@test\r\n" + c.lines + "END:VEVENT\r\n")), 0)
        << c.what << "\n" << w.err();
    const auto all = w.Entries();
    ASSERT_EQ(all.size(), 1u) << c.what << "\n" << w.err();
    const AppointmentRecord& r = all[0];
    EXPECT_EQ(r.DATE, c.date) << c.what;
    EXPECT_EQ(r.TIME, c.time) << c.what;
    EXPECT_EQ(r.DURATION, c.duration) << c.what;
    // The table gives the lead in days while the record keeps a day, so the comparison goes
    // through the difference.
    EXPECT_EQ(r.DATE - r.LEAD, c.lead) << c.what;
    EXPECT_EQ(RTrim(r.EVENT), c.event) << c.what;
    EXPECT_EQ(RTrim(r.COMMENT1), c.comment1) << c.what;
    EXPECT_EQ(RTrim(r.COMMENT2), c.comment2) << c.what;
    // Both directions are checked: a row without a reason fails when the import reports a cut, and
    // a row with one fails when the cut goes unreported.
    if (c.cut.empty()) {
      // The colons on both sides matter: the closing line of an account can say "(1 of them cut)",
      // and the search is for the message of a single component.
      EXPECT_EQ(w.err().find(": cut:"), std::string::npos) << c.what << "\n" << w.err();
    } else {
      EXPECT_NE(w.err().find("cut: " + c.cut), std::string::npos) << c.what << "\n" << w.err();
    }
  }
}

// X-PELM-KIND carries the kinds iCalendar has no word for. T and D are taken over, while the
// unknown letter Q neither refuses the event nor reaches the record: it is stored with the blank
// kind of an ordinary entry.
TEST(CalendarImport, KindsComeFromTheExchangesOwnProperty) {
  ExchangeWorld w;
  ASSERT_EQ(w.ImportText(Calendar(Crlf({"BEGIN:VEVENT", "UID:t", "DTSTART:20261222T100000", "SUMMARY:Temp",
                                        "X-PELM-KIND:T", "END:VEVENT", "BEGIN:VEVENT", "UID:d",
                                        "DTSTART:20261222T110000", "SUMMARY:Called", "X-PELM-KIND:D", "END:VEVENT",
                                        "BEGIN:VEVENT", "UID:x", "DTSTART:20261222T120000", "SUMMARY:Other",
                                        "X-PELM-KIND:Q", "END:VEVENT"}))),
            0);
  const auto all = w.Entries();
  ASSERT_EQ(all.size(), 3u);
  // The indexes rely on the entries coming back in the order of the file, which is also their
  // order by time: 10:00, 11:00 and 12:00 on one day.
  EXPECT_EQ(all[0].MERIDIAN, "T");
  EXPECT_EQ(all[1].MERIDIAN, "D");
  EXPECT_EQ(all[2].MERIDIAN, " ");
}

// A component that cannot be stored does not stop the others, and the import still returns 0.
// Refused means the calendar has no place for it or it has no usable date; skipped means it is
// well formed but has nothing to add, being cancelled or over.
TEST(CalendarImport, RefusesOrSkipsComponentsOnTheirOwn) {
  ExchangeWorld w;
  // Each number in the margin is the line of the component's BEGIN, though it stands beside its
  // last row. A property added to one component moves the numbers of all that follow, here and in
  // the messages below.
  const std::string file = Calendar(Crlf({
      "BEGIN:VEVENT", "UID:ok", "DTSTART:20261222T100000", "SUMMARY:Kept", "END:VEVENT",             // line 4
      "BEGIN:VEVENT", "UID:early", "DTSTART:19791231T100000", "SUMMARY:Too early", "END:VEVENT",   // line 9
      "BEGIN:VEVENT", "UID:late", "DTSTART;VALUE=DATE:21010101", "SUMMARY:Too late", "END:VEVENT",  // line 14
      "BEGIN:VEVENT", "UID:nostart", "SUMMARY:No start", "END:VEVENT",                             // line 19
      "BEGIN:VEVENT", "UID:bad", "DTSTART:tomorrow", "SUMMARY:Bad start", "END:VEVENT",            // line 23
      "BEGIN:VEVENT", "UID:gone", "DTSTART:20261222T100000", "STATUS:CANCELLED", "SUMMARY:Off",
      "END:VEVENT",                                                                                 // line 28
      "BEGIN:VEVENT", "UID:old", "DTSTART:20100104T090000", "RRULE:FREQ=WEEKLY;UNTIL=20120101T000000",
      "SUMMARY:Long over", "END:VEVENT",                                                            // line 34
      "BEGIN:VJOURNAL", "UID:j", "DTSTART:20261222", "SUMMARY:Diary", "END:VJOURNAL",              // line 40
      "BEGIN:VTODO", "UID:cancelled-todo", "STATUS:CANCELLED", "SUMMARY:Not any more", "END:VTODO", // line 45
  }));
  ASSERT_EQ(w.ImportText(file), 0) << w.err();
  // One stored, three skipped (the cancelled event, the rule that is over and the cancelled to-do)
  // and five refused make the nine read.
  ASSERT_EQ(w.Entries().size(), 1u);
  const std::string err = w.err();
  // Each message is looked for on its own, so their order in the account is not tested. An
  // unreadable DTSTART gets the same reason as a missing one.
  for (const char* line : {
           "line 9: event \"Too early\": refused: date outside 1980-2100",
           "line 14: event \"Too late\": refused: date outside 1980-2100",
           "line 19: event \"No start\": refused: no start date",
           "line 23: event \"Bad start\": refused: no start date",
           "line 28: event \"Off\": skipped: cancelled",
           "line 34: event \"Long over\": skipped: no occurrence from a year before today to two years after",
           "line 40: journal entry: refused: a journal entry has no place in the calendar",
           "line 45: to-do \"Not any more\": skipped: cancelled",
           "9 read: 1 stored, 3 skipped, 5 refused; 1 entry added",
       }) {
    EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
  }
}

// With today at 22 December 2026 the window runs from 22 December 2025 to 22 December 2028, both
// days included. The rows set rules that begin before it, end inside it, or would overfill it.
TEST(CalendarImport, SpreadsRulesOverAYearBeforeTodayToTwoYearsAfter) {
  struct Case {
    const char* what;
    std::vector<const char*> lines;
    // The number of entries stored, followed by the dates of the earliest and latest of them.
    std::size_t entries;
    DaySerial first, last;
  };
  // The daily rule fills the window: 365 + 365 + 366 days and the last day itself make 1097.
  // COUNT=8 from 2020 ends in 2027, which leaves 2026 and 2027 inside. The extra date makes four
  // days of three, and the EXDATE takes one away. The hourly rule stops at 5000: the last is 4999
  // hours after the first, 208 days and 7 hours, on 18 July 2027.
  const Case cases[] = {
      {"a daily rule begun long ago and never ending",
       {"DTSTART:20000101T080000", "RRULE:FREQ=DAILY"}, 1097, SerialOf(2025, 12, 22), SerialOf(2028, 12, 22)},
      {"a rule that counts its occurrences",
       {"DTSTART:20261201T080000", "RRULE:FREQ=WEEKLY;COUNT=4"}, 4, SerialOf(2026, 12, 1), SerialOf(2026, 12, 22)},
      {"extra dates and a date left out",
       {"DTSTART:20261201T080000", "RRULE:FREQ=DAILY;COUNT=3", "RDATE:20261225T080000",
        "EXDATE:20261202T080000"},
       3, SerialOf(2026, 12, 1), SerialOf(2026, 12, 25)},
      {"a yearly rule with BY-parts is spread, not made permanent",
       {"DTSTART;VALUE=DATE:19700704", "RRULE:FREQ=YEARLY;BYMONTH=7;BYMONTHDAY=4"}, 3, SerialOf(2026, 7, 4),
       SerialOf(2028, 7, 4)},
      {"a yearly rule that ends is spread", {"DTSTART;VALUE=DATE:20200301", "RRULE:FREQ=YEARLY;COUNT=8"}, 2,
       SerialOf(2026, 3, 1), SerialOf(2027, 3, 1)},
      {"a rule that would give more than 5000 entries is cut",
       {"DTSTART:20261222T080000", "RRULE:FREQ=HOURLY"}, 5000, SerialOf(2026, 12, 22), SerialOf(2027, 7, 18)},
  };
  for (const Case& c : cases) {
    ExchangeWorld w;
    // The rows give the start and the rule lines; the UID and the title are the same for all,
    // which is harmless since every row has its own world.
    std::string event = "BEGIN:VEVENT\r\nUID:rule@test\r\nSUMMARY:Rule\r\n";
    for (const char* l : c.lines) event += std::string(l) + "\r\n";
    ASSERT_EQ(w.ImportText(Calendar(event + "END:VEVENT\r\n")), 0) << c.what << "\n" << w.err();
    const auto all = w.Entries();
    ASSERT_EQ(all.size(), c.entries) << c.what << "\n" << w.err();
    EXPECT_EQ(all.front().DATE, c.first) << c.what;
    EXPECT_EQ(all.back().DATE, c.last) << c.what;
    // A spread rule gives ordinary entries. A kind P here would mean that a yearly rule with
    // BY-parts or a COUNT had been taken for a plain one.
    for (const auto& r : all) EXPECT_EQ(r.MERIDIAN, " ") << c.what;
  }
}

// Three components share one UID: the rule, a cancelled occurrence and a changed one.
// RECURRENCE-ID names the occurrence by its original start, so the rule's five days lose the 2nd,
// and the 3rd appears at 15:00 in place of 10:00.
TEST(CalendarImport, ChangedOccurrencesReplaceOrCancelTheirOwn) {
  ExchangeWorld w;
  const std::string file = Calendar(Crlf({
      "BEGIN:VEVENT", "UID:w", "DTSTART:20261201T100000", "RRULE:FREQ=DAILY;COUNT=5", "SUMMARY:Daily",
      "END:VEVENT",                                                                                  // line 4
      "BEGIN:VEVENT", "UID:w", "RECURRENCE-ID:20261202T100000", "DTSTART:20261202T100000",
      "STATUS:CANCELLED", "SUMMARY:Daily", "END:VEVENT",                                             // line 10
      "BEGIN:VEVENT", "UID:w", "RECURRENCE-ID:20261203T100000", "DTSTART:20261203T150000",
      "SUMMARY:Daily, later", "END:VEVENT",                                                          // line 17
  }));
  ASSERT_EQ(w.ImportText(file), 0) << w.err();
  std::vector<std::pair<DaySerial, std::int32_t>> got;
  for (const auto& r : w.Entries()) got.emplace_back(r.DATE, r.TIME);
  // Sorted by day and then by time, so the result does not depend on whether the rule or the
  // changed occurrence was stored first.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::pair<DaySerial, std::int32_t>>{{SerialOf(2026, 12, 1), At(10, 0)},
                                                                  {SerialOf(2026, 12, 3), At(15, 0)},
                                                                  {SerialOf(2026, 12, 4), At(10, 0)},
                                                                  {SerialOf(2026, 12, 5), At(10, 0)}}));
  // The cancelled occurrence is counted as skipped although it has an effect, that of keeping 2
  // December empty. The rule and the changed occurrence are the two stored, with 3 + 1 entries.
  EXPECT_NE(w.err().find("line 10: event \"Daily\": skipped: cancelled"), std::string::npos) << w.err();
  EXPECT_NE(w.err().find("3 read: 2 stored, 1 skipped, 0 refused; 4 entries added"), std::string::npos) << w.err();
  // The second run must recognise the changed occurrence as well as the rule's own, and must not
  // put the 10:00 entry back on 3 December.
  ASSERT_EQ(w.ImportText(file), 0);
  EXPECT_NE(w.err().find("0 entries added"), std::string::npos) << w.err();
}

// A yearly rule without an end or BY-parts becomes a single entry of kind P instead of one entry
// for each year of the window. The starts of the 1960s are accepted although the calendar begins
// in 1980, because the date stored is the next occurrence.
TEST(CalendarImport, APlainYearlyRuleIsOnePermanentEntryOnItsNextOccurrence) {
  struct Case {
    const char* what;
    std::vector<const char*> lines;
    DaySerial date;
    std::int32_t time;
  };
  // Today counts as the next occurrence, so 22 December stays in 2026 while 1 January goes to
  // 2027. 29 February waits for a year that has one, 2028, and is not moved to a neighbouring day.
  // INTERVAL=1 says no more than the rule does without it, so it remains plain.
  const Case cases[] = {
      {"later this year", {"DTSTART;VALUE=DATE:19651230", "RRULE:FREQ=YEARLY"}, SerialOf(2026, 12, 30), 0},
      {"today itself", {"DTSTART;VALUE=DATE:19651222", "RRULE:FREQ=YEARLY"}, SerialOf(2026, 12, 22), 0},
      {"already past this year", {"DTSTART;VALUE=DATE:19650101", "RRULE:FREQ=YEARLY"}, SerialOf(2027, 1, 1), 0},
      {"29 February, next in a leap year", {"DTSTART;VALUE=DATE:19600229", "RRULE:FREQ=YEARLY"},
       SerialOf(2028, 2, 29), 0},
      {"with INTERVAL=1 and a time", {"DTSTART:19900315T190000", "RRULE:FREQ=YEARLY;INTERVAL=1"},
       SerialOf(2027, 3, 15), At(19, 0)},
  };
  for (const Case& c : cases) {
    ExchangeWorld w;
    std::string event = "BEGIN:VEVENT\r\nUID:yearly@test\r\nSUMMARY:Anniversary\r\n";
    for (const char* l : c.lines) event += std::string(l) + "\r\n";
    ASSERT_EQ(w.ImportText(Calendar(event + "END:VEVENT\r\n")), 0) << c.what << "\n" << w.err();
    const auto all = w.Entries();
    // More than one entry would mean the rule had been spread over the window.
    ASSERT_EQ(all.size(), 1u) << c.what;
    EXPECT_EQ(all[0].MERIDIAN, "P") << c.what;
    EXPECT_EQ(all[0].DATE, c.date) << c.what;
    EXPECT_EQ(all[0].TIME, c.time) << c.what;
  }
}

// A to-do without a due day goes on today's date. A due time is dropped, because a kind-A entry
// has none, and the loss is reported as a cut. PERCENT-COMPLETE:100 is enough to count as
// completed, even without a STATUS.
TEST(CalendarImport, ToDosAreKindAOnTheirDueDay) {
  ExchangeWorld w;
  ASSERT_EQ(w.ImportText(Calendar(Crlf({"BEGIN:VTODO", "UID:a", "SUMMARY:No due day", "END:VTODO",
                                        "BEGIN:VTODO", "UID:b", "SUMMARY:Due with a time",
                                        "DUE:20270110T170000", "END:VTODO", "BEGIN:VTODO", "UID:c",
                                        "SUMMARY:Half done", "PERCENT-COMPLETE:100", "END:VTODO"}))),
            0);
  // Two of the three are stored. By date the undated one comes first, on 22 December 2026, before
  // the one due on 10 January 2027.
  const auto all = w.Entries();
  ASSERT_EQ(all.size(), 2u) << w.err();
  EXPECT_EQ(all[0].DATE, SerialOf(2026, 12, 22));
  EXPECT_EQ(all[1].DATE, SerialOf(2027, 1, 10));
  for (const auto& r : all) {
    EXPECT_EQ(r.MERIDIAN, "A");
    EXPECT_EQ(r.TIME, 0);
  }
  EXPECT_NE(w.err().find("to-do \"Due with a time\": cut: time of the to-do left out"), std::string::npos)
      << w.err();
  EXPECT_NE(w.err().find("to-do \"Half done\": skipped: completed to-do"), std::string::npos) << w.err();
}

// An error in the structure of the file is unlike a bad component: it fails the whole import with
// status 1. The row with trailing words has a complete event before the error, and even that must
// not be stored, so no record may be written until the file has been read to its end.
TEST(CalendarImport, AFileThatCannotBeReadStoresNothing) {
  struct Case {
    const char* what;
    std::string file;
    const char* message;
  };
  // The line named is where the trouble shows, and the message adds the line where the open
  // component began. A file of blank lines counts as empty, and a first line of neither format is
  // refused even when a calendar follows it.
  const Case cases[] = {
      {"an event the file never closes", testing::ReadWhole(Fixture("broken.ics")),
       "broken.ics: line 13: \"END:VCALENDAR\" does not end the VEVENT begun at line 9; nothing was imported"},
      {"the file ends inside an event", Crlf({"BEGIN:VCALENDAR", "BEGIN:VEVENT", "UID:a", "DTSTART:20261222"}),
       "line 4: the file ends inside the VEVENT begun at line 2; nothing was imported"},
      {"a line after the calendar",
       Crlf({"BEGIN:VCALENDAR", "BEGIN:VEVENT", "UID:a", "DTSTART:20261222", "END:VEVENT", "END:VCALENDAR",
             "trailing words"}),
       "line 7: \"trailing words\" stands outside every calendar; nothing was imported"},
      {"a calendar inside a calendar", Crlf({"BEGIN:VCALENDAR", "BEGIN:VCALENDAR", "END:VCALENDAR"}),
       "line 2: a calendar begins inside the calendar begun at line 1; nothing was imported"},
      {"neither format", "Subject: hello\r\n\r\nBEGIN:VCALENDAR\r\n",
       "line 1: neither an iCalendar nor a vCard file (it begins \"Subject: hello\"); nothing was imported"},
      {"an empty file", "\r\n\r\n", "line 1: the file is empty; nothing was imported"},
  };
  for (const Case& c : cases) {
    ExchangeWorld w;
    // This compares pointers, not text: `c` refers to an element of `cases`, so the two are equal
    // just for the first row. That row's message begins with the file's name, so its text has to
    // be imported under that name.
    const std::string name = std::string(c.what == cases[0].what ? "broken.ics" : "in.ics");
    EXPECT_EQ(w.ImportText(c.file, name), 1) << c.what;
    EXPECT_NE(w.err().find(c.message), std::string::npos) << c.what << "\n" << w.err();
    EXPECT_TRUE(w.Entries().empty()) << c.what;
  }

  ExchangeWorld w;
  // Import is called directly because ImportText would create the file first.
  EXPECT_EQ(w.Import(w.dir() / "missing.ics"), 1);
  EXPECT_NE(w.err().find("missing.ics: the file does not exist; nothing was imported"), std::string::npos)
      << w.err();
}

// Recognition must survive what happens to an entry after its import, so the dates and titles of
// some are changed between the runs. If the import compared fields instead of UIDs, it would add
// the edited entries again.
TEST(CalendarImport, ASecondImportStoresNothingTwice) {
  ExchangeWorld w;
  ASSERT_EQ(w.Import(Fixture("web-calendar.ics")), 0) << w.err();
  const std::size_t first = w.Entries().size();

  // pelm moves entries on: a to-do carried forward, a permanent entry a
  // year on. Their UIDs still know them.
  w.isam.SetIndex(store::kTimeChannel, "");
  // The walk is not made by CalDate because it changes DATE: in that order a record moved 365 days
  // on could turn up again further along and be moved twice.
  for (w.isam.MoveFirst(store::kTimeChannel); !w.isam.AtEnd(store::kTimeChannel);
       w.isam.MoveNext(store::kTimeChannel)) {
    AppointmentRecord r;
    store::Retrieve(w.isam, store::kTimeChannel, r);
    // In this fixture these are the to-do and the birthday, one entry each.
    if (r.MERIDIAN == "A" || r.MERIDIAN == "P") {
      r.DATE += 365;
      r.EVENT = Pad("Edited " + RTrim(r.EVENT), 50);
      store::Update(w.isam, store::kTimeChannel, r);
    }
  }
  // The date order is set again once the changes are done, before the next import uses the
  // channel.
  w.isam.SetIndex(store::kTimeChannel, "CalDate");
  ASSERT_EQ(w.Import(Fixture("web-calendar.ics")), 0) << w.err();
  // Neither the edited to-do nor the edited birthday has come back beside its changed entry.
  EXPECT_EQ(w.Entries().size(), first);
  EXPECT_NE(w.err().find("8 read: 0 stored, 8 skipped, 0 refused; 0 entries added"), std::string::npos) << w.err();
  // The seven components stored the first time are all recognised, the weekly rule as one, and the
  // completed to-do is skipped for its own reason as before.
  EXPECT_NE(w.err().find("skipped: already present 7, completed to-do 1"), std::string::npos) << w.err();

  // A year later the window has moved on: only the stand-ups it brings in
  // are new.
  w.clock.Set({2027, 12, 22, 9, 0, 0});
  ASSERT_EQ(w.Import(Fixture("web-calendar.ics")), 0) << w.err();
  // The window now ends on 22 December 2029, and the Mondays from 25 December 2028 to 17 December
  // 2029 are 52. The stand-ups that fell out of the window at its start stay in the calendar, and
  // the birthday's later occurrence adds no second entry.
  EXPECT_EQ(w.Entries().size(), first + 52);
}

// The two events differ in the description alone. Compared by title and time the second would be
// lost as a duplicate, so both must be stored; on the second import each must find its equal.
TEST(CalendarImport, ComponentsWithoutAUidAreKnownByEveryField) {
  ExchangeWorld w;
  const std::string file = Calendar(Crlf({"BEGIN:VEVENT", "DTSTART:20261222T100000", "SUMMARY:No uid",
                                          "END:VEVENT", "BEGIN:VEVENT", "DTSTART:20261222T100000",
                                          "SUMMARY:No uid", "DESCRIPTION:but another comment", "END:VEVENT"}));
  ASSERT_EQ(w.ImportText(file), 0);
  EXPECT_EQ(w.Entries().size(), 2u);
  ASSERT_EQ(w.ImportText(file), 0);
  EXPECT_EQ(w.Entries().size(), 2u);
  EXPECT_NE(w.err().find("2 read: 0 stored, 2 skipped"), std::string::npos) << w.err();
}

// One UID is 300 characters long and the other has a letter outside ASCII. Both must be recognised
// on the second import and come back unchanged in an export, so a shortened or converted form is
// not enough.
TEST(CalendarImport, UidsTooLongOrNotAsciiAreKnownAgain) {
  ExchangeWorld w;
  const std::string long_uid = "UID:" + std::string(300, 'u');
  const std::string file = Calendar(Crlf({"BEGIN:VEVENT", long_uid.c_str(), "DTSTART:20261222T100000",
                                          "SUMMARY:Long", "END:VEVENT", "BEGIN:VEVENT",
                                          "UID:caf\xC3\xA9-1@example.com", "DTSTART:20261222T110000",
                                          "SUMMARY:Accent", "END:VEVENT"}));
  // The two imports together must leave two entries, one for each UID.
  ASSERT_EQ(w.ImportText(file), 0);
  ASSERT_EQ(w.ImportText(file), 0);
  EXPECT_EQ(w.Entries().size(), 2u);
  // The kept components give them back as they were.
  const std::string exported = w.ExportCalendar();
  // The search wants "UID:" and all 300 characters in one piece up to the CR LF, so it fails if
  // the line comes out folded or shortened.
  EXPECT_NE(exported.find(long_uid + "\r\n"), std::string::npos);
  EXPECT_NE(exported.find("UID:caf\xC3\xA9-1@example.com\r\n"), std::string::npos);
}

}  // namespace
}  // namespace pelm
