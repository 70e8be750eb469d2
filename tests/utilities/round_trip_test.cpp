// Cards out and back in: the export and the mail merge read by Python's csv
// module (the fields of every line, in UTF-8, equal to the cards), and the
// export imported again with its caption line left out (the same names,
// addresses, phones and comments).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/text.h"
#include "names/cards.h"
#include "names/import.h"
#include "platform/charset.h"
#include "platform/keys.h"
#include "store/schema.h"
#include "support/env_setting.h"
#include "support/python.h"
#include "utilities/export_names.h"
#include "utilities/utility_world.h"

namespace pelm {
namespace {

namespace k = platform::keys;
using platform::Key;

// Cards with what comma-delimited files find hard: accents, a comma and
// quotes inside a field, a quote at the start of one, a 7-digit phone (its
// line character is no ASCII), lines of code page 437.
std::vector<store::NameRecord> HardCards() {
  store::NameRecord jose;
  jose.NAME = Pad("Jos\x82 M\x81ller", 35);  // typed as "Jos\x82 *M\x81ller"
  jose.EXT = Pad("M\x81ller", 10);
  jose.BUSINESS = Pad("Acme, \"Widgets\" Inc.", 45);
  jose.STREET = Pad("12 Elm St", 30);
  jose.SUITE = Pad("Suite 4", 30);
  jose.CITY = Pad("K\x94ln", 20);
  jose.STATE = "NW";
  jose.ZIP = Pad("50667", 9);
  jose.WORK = Pad("5551234", 10);
  jose.HOME = Pad("3125551234", 10);
  jose.COMMENT1 = Pad("He said \"hi\", twice", 50);
  jose.COMMENT2 = Pad("\"quoted\" from the start", 50);
  jose.COMMENT3 = Pad("\xC4\xC4 \xCD\xCD \xB3", 50);
  store::NameRecord lee;
  lee.NAME = Pad("Lee, Kim", 35);
  lee.ZIP = Pad("606011234", 9);
  lee.FAX = Pad("7085550000", 10);
  lee.MODEM = Pad("5550001", 10);
  lee.TELECOPY = Pad("5550002", 10);
  lee.BEEPER = Pad("5550003", 10);
  store::NameRecord bare;
  bare.NAME = Pad("Bare", 35);
  return {jose, lee, bare};
}

// Each line of a file as Python's csv module reads it (UTF-8, strictly):
// the number of fields, then the fields, separated by "|".
std::string CsvRows(const std::string& file) {
  static const char* const kScript = R"(
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8', errors='strict') as f:
    rows = list(csv.reader(f))
sys.stdout.buffer.write(''.join('%d|%s\n' % (len(r), '|'.join(r)) for r in rows).encode('utf-8'))
)";
  testing::PythonRun run = testing::RunPython(kScript, {file});
  EXPECT_EQ(run.status, 0) << run.output;
  return run.output;
}

class RoundTrip : public ::testing::Test {
 protected:
  testing::UtilityWorld w;
  testing::EnvSetting charset{platform::kCharsetVariable};  // UTF-8
  void SetUp() override {
    for (const store::NameRecord& c : HardCards()) store::Insert(w.ctx().isam, store::kNamesChannel, c);
  }
};

TEST_F(RoundTrip, PythonReadsEveryFieldOfBothFilesInUtf8) {
  w.con().Keys({k::F(1), k::F(1), k::Esc});
  ExportNames(w.ctx());
  w.con().Keys({k::F(1), k::F(1), k::Esc});
  MailMerge(w.ctx());
  // In zip order: the blank zips first, by name.
  EXPECT_EQ(CsvRows("Names.Prn"),
            "17|Group|1st Name|2nd Name|Street Address|Suite Address|City|State|Zip Code|Work|Home|Fax|Modem|"
            "Other|Beeper|Comment #1|Comment #2|Comment #3\n"
            "17| |Bare|||||| |||||||||\n"
            "17| |Jos\u00E9 M\u00FCller|Acme, \"Widgets\" Inc.|12 Elm St|Suite 4|K\u00F6ln|NW|50667|"
            "     555\u25001234|(312) 555-1234|||||He said \"hi\", twice|\"quoted\" from the start|"
            "\u2500\u2500 \u2550\u2550 \u2502\n"
            "17| |Lee, Kim||||||60601-1234|||(708) 555-0000|     555\u25000001|     555\u25000002|"
            "     555\u25000003|||\n");
  EXPECT_EQ(CsvRows("Names.Mrg"),
            "19||Bare||Bare|||||  ||||||||||\n"
            "19||Jos\u00E9 |M\u00FCller|Jos\u00E9 M\u00FCller|Acme, \"Widgets\" Inc.|12 Elm St|Suite 4|K\u00F6ln|NW|"
            "50667|     555\u25001234|(312) 555-1234|||||He said \"hi\", twice|\"quoted\" from the start|"
            "\u2500\u2500 \u2550\u2550 \u2502\n"
            "19||Lee, Kim||Lee, Kim|||||  |60601-1234|||(708) 555-0000|     555\u25000001|     555\u25000002|"
            "     555\u25000003|||\n");
}

TEST_F(RoundTrip, TheExportImportedAgainGivesBackItsCards) {
  w.con().Keys({k::F(1), k::F(1), k::Esc});
  ExportNames(w.ctx());

  testing::UtilityWorld fresh;
  std::filesystem::copy_file(w.world().dir() / "Names.Prn", kImportFile);
  // Group A; every column but the group, the surname key left unmapped.
  fresh.con().Type("A2\r3\r\r4\r5\r6\r7\r8\r9\r10\r11\r12\r13\r14\r15\r16\r17\r");
  fresh.con().Keys({Key::Char('n'), k::Enter});  // the caption line is left out
  ImportNames(fresh.ctx());

  const std::vector<store::NameRecord> out = testing::ReadCards(w.ctx());
  const std::vector<store::NameRecord> back = testing::ReadCards(fresh.ctx());
  ASSERT_EQ(back.size(), out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(RTrim(out[i].NAME));
    store::NameRecord expected = out[i];
    expected.GROUP = "A";          // the group the import gave them all
    expected.EXT = Blanks(10);     // the export does not carry the surname key
    EXPECT_EQ(store::ToRecord(back[i]), store::ToRecord(expected));
  }
}

}  // namespace
}  // namespace pelm
