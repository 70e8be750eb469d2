// What pelm exports, read by the programs that read these formats:
// python3-icalendar and python3-vobject (Debian's own /usr/bin/python3),
// calcurse and abook. The files are written by pelm_exchange_tool, the
// exchange's command-line run, into a file named by --output.
#include <gtest/gtest.h>

#include <algorithm>

#include "exchange/exchange_samples.h"
#include "exchange/exchange_world.h"
#include "exchange/run_command.h"

namespace pelm {
namespace {

using testing::ExchangeWorld;
using testing::Quoted;
using testing::RunCommand;

std::string ReadersDir() { return std::filesystem::path(PELM_EXCHANGE_FIXTURES).parent_path() / "readers"; }

class Readers : public ::testing::Test {
 protected:
  // The records go straight into the channels, without an import, so nothing of another program's
  // original stands behind them. The commit comes before any export because the tool is a separate
  // process that opens the same directory.
  void SetUp() override {
    for (const auto& r : testing::Calendar()) store::Insert(w.isam, store::kTimeChannel, r);
    for (const auto& r : testing::Cards()) store::Insert(w.isam, store::kNamesChannel, r);
    w.isam.Commit();
  }

  // The export through the command-line run, into `name` in the directory.
  std::filesystem::path Export(const char* format, const char* name) {
    // The day is fixed by --today, so the result doesn't depend on when the tests run. A failed
    // run is recorded by EXPECT, which doesn't stop the test, and the path is returned all the
    // same; the reader then fails as well.
    const std::filesystem::path file = w.dir() / name;
    int status = 0;
    RunCommand(std::string(PELM_EXCHANGE_TOOL) + " " + Quoted(w.dir()) + " --today 2026-12-22 --export " + format +
            " --output " + Quoted(file) + " 2>/dev/null",
        status);
    EXPECT_EQ(status, 0);
    return file;
  }

  // What a reader script of readers/ prints for an export of `format`;
  // the script must succeed.
  std::string PythonSees(const char* script, const char* format, const char* name) {
    const std::filesystem::path file = Export(format, name);
    int status = 0;
    // Error output is joined to the normal output, so that a Python traceback appears in the
    // failure message.
    const std::string seen =
        RunCommand("/usr/bin/python3 " + ReadersDir() + "/" + script + " " + Quoted(file) + " 2>&1", status);
    EXPECT_EQ(status, 0) << seen;
    return seen;
  }

  // googletest builds a new fixture object for each test, so every test starts with its own world
  // and directory, filled by SetUp.
  ExchangeWorld w;
};

// Times of day go out in the local zone (America/Chicago here), with its
// VTIMEZONE.
TEST_F(Readers, PythonsIcalendarAndVobjectSeeTheCalendarsEvents) {
  const std::string seen = PythonSees("read_ical.py", "ical", "cal.ics");
  // One line for each component, with its fields parted by bars; the order counts, since the whole
  // text is compared. The offset follows the date: -06:00 in December, -05:00 for the entry of 1
  // June. An entry without a time of day shows a bare date, and its duration is left out even
  // where the record has one.
  const std::string want =
      "VEVENT|Dentist, Dr. Wu; bring card|2026-12-22T09:30:00-06:00|1:15:00|||-3 days, 0:00:00|Second floor/Ask about "
      "the bill\n"
      "VEVENT|All day, no time|2026-12-23|||||\n"
      "VEVENT|No time but a duration|2026-12-24|||||\n"
      "VEVENT|One minute past midnight|2026-12-24T00:01:00-06:00|||||\n"
      "VEVENT|Late|2026-12-24T23:30:00-06:00|0:29:00||||\n"
      "VTODO|To do|2026-12-30||||-2 days, 0:00:00 from END|/only the second comment\n"
      "VEVENT|Anna's birthday|2027-04-01||FREQ=YEARLY||-7 days, 0:00:00|\n"
      "VEVENT|Yearly, with a time|2027-06-01T10:00:00-05:00|12:59:00|FREQ=YEARLY||-365 days, 0:00:00|\n"
      "VEVENT|Temporary|2027-01-05T08:00:00-06:00|0:30:00||T||\n"
      "VEVENT|Called Smith|2026-12-22T10:05:00-06:00|||D||Documented contact\n"
      "VEVENT|The last day|2100-12-31T12:00:00-06:00||||-1 day, 0:00:00|\n"
      "VEVENT|Leap day \xC3\xA9\xC3\xBC\xC2\xA3 \xE2\x94\x82\xE2\x94\x80|2028-02-29|||||\xE2\x98\xBA\xE2\x8C\x82 "
      "text\n"
      "VEVENT|" + std::string(50, 'e') + "|2027-01-06|||||" + std::string(50, 'c') + "/\\ back, comma; semi\n";
  EXPECT_EQ(seen, want);
}

TEST_F(Readers, PythonsVobjectSeesTheCards) {
  const std::string seen = PythonSees("read_vcard.py", "vcard", "cards.vcf");
  // The family name comes out only where the key matches the end of the name. O'Brien-Sm, ten
  // characters long, still gives the full O'Brien-Smythe, while a card with no key, or with one
  // such as "Lee *Kim", has its whole name as the given name and an empty family name.
  const std::string want =
      "John Smith|Smith;John|Acme; Sales, East|;Suite 400;233 S. Wacker Dr.;Chicago;IL;60606-6306;|"
      "work+voice:(312) 555-0142,home+voice:555-0123,fax:(312) 555-0143,x-modem:(312) 555-0144,"
      "cell:(773) 555-0177,pager:555-0199|Met at the fair/" + std::string(50, 'x') + "/a, b; c \\ d|Family|Smith|A\n"
      "Mary Van Dyke|Van Dyke;Mary||;;;;;62704;||/only the second comment||Van Dyke|a\n"
      "Ren\xC3\xA9 M\xC3\xBCller|M\xC3\xBCller;Ren\xC3\xA9||;;;Z\xC3\xBCrich;;;||||M\xC3\xBCller|z\n"
      "Anne O'Brien-Smythe|O'Brien-Smythe;Anne||||||O'Brien-Sm|\n"
      "No key at all|;No key at all|||||||\n"
      "Lee Kim|;Lee Kim|||||Miscellaneous|Lee *Kim|Z\n"
      "Key with a blank|;Key with a blank|||||Friends| Blank|B\n";
  EXPECT_EQ(seen, want);
}

TEST_F(Readers, CalcurseImportsTheCalendarAndListsTheSameEventsByDay) {
  const std::filesystem::path ics = Export("ical", "cal.ics");
  const std::filesystem::path data = w.dir() / "calcurse";
  std::filesystem::create_directory(data);
  // Both the data and the configuration directory are set to one made for this test, so the
  // calendar of whoever runs it is neither read nor changed. The import and the queries share this
  // command, and so the same data.
  const std::string calcurse = "calcurse -D " + Quoted(data) + " -C " + Quoted(data);
  int status = 0;
  const std::string imported = RunCommand(calcurse + " -i " + Quoted(ics) + " 2>&1", status);
  ASSERT_EQ(status, 0) << imported;
  EXPECT_NE(imported.find("0 skipped"), std::string::npos) << imported;
  struct Day {
    const char* date;  // as calcurse takes it
    const char* listed;
  };
  // Entries without a time come first in a day's list. One with a time but no duration ends when
  // it starts, as in 10:05-10:05, while Late runs 29 minutes from 23:30 to 23:59. The day in 2031
  // has no record of its own and is filled by the yearly rule alone.
  const Day days[] = {
      {"12/22/2026", "12/22/26:\n09:30-10:45 Dentist, Dr. Wu; bring card\n10:05-10:05 Called Smith\n"},
      {"12/23/2026", "12/23/26:\nAll day, no time\n"},
      {"12/24/2026",
       "12/24/26:\nNo time but a duration\n00:01-00:01 One minute past midnight\n23:30-23:59 Late\n"},
      {"04/01/2027", "04/01/27:\nAnna's birthday\n"},
      {"04/01/2031", "04/01/31:\nAnna's birthday\n"},  // the permanent entry, every year
      {"01/05/2027", "01/05/27:\n08:00-08:30 Temporary\n"},
      {"02/29/2028", "02/29/28:\nLeap day \xC3\xA9\xC3\xBC\xC2\xA3 \xE2\x94\x82\xE2\x94\x80\n"},
  };
  for (const Day& d : days) {
    // The formats stand in single quotes so that the shell leaves them alone; the doubled
    // backslash reaches calcurse as \n, which it prints as a line end. Separate formats for
    // recurring items are given because the birthday is one. The filter keeps the to-do out of the
    // lists.
    const std::string listed =
        RunCommand(calcurse + " -Q --filter-type cal --from " + d.date + " --days 1 --format-apt '%S-%E %m\\n'" +
                " --format-recur-apt '%S-%E %m\\n' --format-event '%m\\n' --format-recur-event '%m\\n' 2>&1",
            status);
    EXPECT_EQ(status, 0) << d.date;
    EXPECT_EQ(listed, d.listed) << d.date;
  }
}

TEST_F(Readers, AbookReadsTheCards) {
  const std::filesystem::path vcf = Export("vcard", "cards.vcf");
  int status = 0;
  const std::string book =
      RunCommand("abook --convert --informat vcard --infile " + Quoted(vcf) + " --outformat abook 2>&1", status);
  ASSERT_EQ(status, 0) << book;
  for (const char* line : {"name=John Smith", "address=233 S. Wacker Dr.", "address2=Suite 400", "city=Chicago",
                           "state=IL", "zip=60606-6306", "phone=555-0123", "workphone=(312) 555-0142",
                           "fax=(312) 555-0143", "name=Mary Van Dyke", "name=Ren\xC3\xA9 M\xC3\xBCller",
                           "city=Z\xC3\xBCrich", "name=Key with a blank"}) {
    // The line end is part of what is looked for, so a value with something more after it, such as
    // a longer city, doesn't pass.
    EXPECT_NE(book.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << book;
  }
  // Each section of abook's output opens with a bracket, so the count shows that no card was lost
  // or split in two. It holds only as long as no sample card has a [ in its fields.
  EXPECT_EQ(std::count(book.begin(), book.end(), '['), 1 + 7) << book;  // [format] and one per card
}

}  // namespace
}  // namespace pelm
