// The name utilities end to end: the real pelm in tmux. A small
// Pelmimpt.ASC is imported from the Utilities menu under group B, the
// whole main menu comes back, the cards are exported for all groups and
// merged for group B, and the files are read byte for byte (UTF-8); then "pelm N"
// finds an imported card.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelm_e2e.h"

namespace pelm::e2e {
namespace {

using UtilitiesEndToEnd = PelmTest;

const char* const kImport =
    "\"Smith, John\",\"Acme\",,\"12 Elm St\",\"60601-1234\",\"(312) 555-1234\"\r\n"
    "\"Jones, Mary\",\"Globex\",\"x\",\"9 Oak Ave\",\"6060\",\"555-12\"\r\n"
    "\"Lee, Kim\",,,\"1 Main\",,\"555-1234\"\r\n";

TEST_F(UtilitiesEndToEnd, ImportExportAndMergeFromTheUtilitiesMenu) {
  std::ofstream(dir_ / "Pelmimpt.ASC", std::ios::binary) << kImport;
  {
    TmuxSession s({kPelm}, Options());
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForRow(23, ">> Press any key to CONTINUE <<")) << s.Screen();
    s.SendLiteral(" ");
    ASSERT_TRUE(s.WaitForRow(9, "UtilitieS")) << s.Screen();

    // The import: group B; name, business, street, zip and work phone.
    s.SendLiteral("s");
    ASSERT_TRUE(s.WaitForRow(19, "Import Names")) << s.Screen();
    s.SendLiteral("i");
    ASSERT_TRUE(s.WaitForRow(10, "Assign to Group ?")) << s.Screen();
    s.SendLiteral("B");
    ASSERT_TRUE(s.WaitForRow(22, "F1 - Exit, F2 - Start Over, F5 - Columns, F7 - Done")) << s.Screen();
    for (const char* entry : {"1", "2", "", "4", "", "", "", "5"}) {
      s.SendLiteral(entry);
      s.SendKeys({"Enter"});
    }
    s.SendLiteral("6");
    s.SendKeys({"F7"});
    ASSERT_TRUE(s.WaitForRow(15, "Import it as a card ?  (Y)es  (N)o")) << s.Screen();
    s.SendLiteral("y");
    ASSERT_TRUE(s.WaitForRow(12, "Records imported        3")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(15, "Zip Code            1")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(16, "Phone Numbers       1")) << s.Screen();
    s.SendLiteral(" ");
    ASSERT_TRUE(s.WaitForRow(1, "ESC to Exit")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(11, "Reports")) << s.Screen();

    // Export for all groups.
    s.SendLiteral("s");
    ASSERT_TRUE(s.WaitForRow(17, "Export Names")) << s.Screen();
    s.SendLiteral("e");
    ASSERT_TRUE(s.WaitForRow(10, "to Export NAMES")) << s.Screen();
    s.SendKeys({"F1"});
    ASSERT_TRUE(s.WaitForRow(12, "Include - Group : FIRST through")) << s.Screen();
    s.SendKeys({"F1"});
    ASSERT_TRUE(s.WaitForRow(15, "3 Records Exported")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(18, "ESC to return to UTILITY menu")) << s.Screen();
    s.SendKeys({"Escape"});

    // The merge for group B.
    ASSERT_TRUE(s.WaitUntil([](const std::vector<std::string>& rows) {
      return rows.size() >= 15 && rows[14].find("Records") == std::string::npos;
    })) << s.Screen();
    s.SendLiteral("m");
    ASSERT_TRUE(s.WaitForRow(10, "for Mail Merge")) << s.Screen();
    s.SendLiteral("BB");
    ASSERT_TRUE(s.WaitForRow(15, "3 Records Selected")) << s.Screen();
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitUntil([](const std::vector<std::string>& rows) {
      return rows.size() >= 15 && rows[14].find("Records") == std::string::npos;
    })) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(21, "Mail Merge")) << "the Utilities menu stays\n" << s.Screen();
    s.SendKeys({"Escape"});
    ASSERT_TRUE(RowLacks(s, 21, "Mail Merge")) << s.Screen();
    s.SendKeys({"Escape"});
    ASSERT_TRUE(Ended(s)) << s.Screen();
  }

  const std::string blank3 = "\"\",\"\",\"\"";
  EXPECT_EQ(FileText(dir_ / "Names.Prn"),
            "\"Group\",\"1st Name\",\"2nd Name\",\"Street Address\",\"Suite Address\",\"City\",\"State\","
            "\"Zip Code\",\"Work\",\"Home\",\"Fax\",\"Modem\",\"Other\",\"Beeper\",\"Comment #1\","
            "\"Comment #2\",\"Comment #3\"\r\n"
            "\"B\",\"Jones, Mary\",\"Globex\",\"9 Oak Ave\",\"\",\"\",\"\",\" \",\"\",\"\",\"\",\"\",\"\",\"\"," +
                blank3 + "\r\n" +
                "\"B\",\"Lee, Kim\",\"\",\"1 Main\",\"\",\"\",\"\",\" \",\"     555\u2500" "1234\",\"\",\"\",\"\",\"\","
                "\"\"," + blank3 + "\r\n" +
                "\"B\",\"Smith, John\",\"Acme\",\"12 Elm St\",\"\",\"\",\"\",\"60601-1234\",\"(312) 555-1234\","
                "\"\",\"\",\"\",\"\",\"\"," + blank3 + "\r\n");
  const std::string merged = FileText(dir_ / "Names.Mrg");
  EXPECT_EQ(merged.substr(0, merged.find("\r\n")),
            "\"B\",\"Jones, Mary\",\"\",\"Jones, Mary\",\"Globex\",\"9 Oak Ave\",\"\",\"\",\"  \",\"\","
            "\"\",\"\",\"\",\"\",\"\",\"\"," + blank3);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "PelmErr.RPT"));
  EXPECT_EQ(std::filesystem::file_size(dir_ / "PelmErr.RPT"), 0u);

  // An imported card in the card session.
  TmuxSession n({kPelm, "N"}, Options());
  ASSERT_TRUE(n.Started()) << n.Error();
  ASSERT_TRUE(n.WaitForRow(1, "Edit   Full Name")) << n.Screen();
  n.SendLiteral("smith");
  n.SendKeys({"Enter"});
  ASSERT_TRUE(n.WaitForRow(2, "Smith, John")) << n.Screen();
  ASSERT_TRUE(n.WaitForRow(3, "Acme")) << n.Screen();
  ASSERT_TRUE(n.WaitForRow(8, "60601-1234")) << n.Screen();
  ASSERT_TRUE(n.WaitForRow(11, "(312) 555-1234")) << n.Screen();
  n.SendKeys({"F1"});
  EXPECT_TRUE(Ended(n)) << n.Screen();
}

// An import that meets the limit of a file's size (ulimit -f) fails with
// the engine's words for a full disk in the import's box, and the program
// goes on and ends with the terminal given back; the limit never kills it.
TEST_F(UtilitiesEndToEnd, AnImportPastTheFileSizeLimitFailsInWordsAndTheProgramGoesOn) {
  {
    std::ofstream out(dir_ / "Pelmimpt.ASC", std::ios::binary);
    for (int i = 0; i < 6000; ++i) out << "\"Person " << i << "\",\"Business " << i << "\"\r\n";
  }
  TmuxSession s({"sh", "-c", "ulimit -f 400; exec \"$0\"", kPelm}, Options());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRow(23, ">> Press any key to CONTINUE <<")) << s.Screen();
  s.SendLiteral(" ");
  ASSERT_TRUE(s.WaitForRow(9, "UtilitieS")) << s.Screen();
  s.SendLiteral("si");
  ASSERT_TRUE(s.WaitForRow(10, "Assign to Group ?")) << s.Screen();
  s.SendLiteral("B");
  ASSERT_TRUE(s.WaitForRow(22, "F1 - Exit, F2 - Start Over, F5 - Columns, F7 - Done")) << s.Screen();
  s.SendLiteral("1");
  s.SendKeys({"Enter"});
  s.SendLiteral("2");
  s.SendKeys({"F7"});
  ASSERT_TRUE(s.WaitForRow(15, "Import it as a card ?  (Y)es  (N)o")) << s.Screen();
  s.SendLiteral("y");
  ASSERT_TRUE(s.WaitForRow(12, "P E L M file import FAILED !")) << s.Screen();
  ASSERT_TRUE(s.WaitForRow(14, "Names.MDB")) << s.Screen();
  // The words of the cause, which may take rows 15 and 16, drawn after row 14.
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& rows) {
    const std::string words = RowOf(rows, 15) + RowOf(rows, 16);
    return words.find("disk") != std::string::npos || words.find("larger than the system allows") != std::string::npos;
  })) << s.Screen();
  s.SendLiteral(" ");
  ASSERT_TRUE(s.WaitForRow(1, "ESC to Exit")) << s.Screen();
  s.SendKeys({"Escape"});
  EXPECT_TRUE(Ended(s)) << s.Screen();
}

}  // namespace
}  // namespace pelm::e2e
