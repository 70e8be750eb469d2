// Every line end that real programs write - LF (Unix), CR LF (the
// standards), CR CR LF (iPhone exports) and a lone CR (old Macintosh
// programs) - read by both formats' readers, folded lines and line numbers
// included.
#include <gtest/gtest.h>

#include <sstream>

#include "formats/ical_reader.h"
#include "formats/input.h"
#include "formats/vcard.h"

namespace pelm::exchange {
namespace {

// The lines joined by `end`.
std::string Joined(std::initializer_list<const char*> lines, const std::string& end) {
  std::string out;
  // The last line gets its end as well, so the text never stops in the middle of a line; the last
  // test covers that case.
  for (const char* l : lines) out += std::string(l) + end;
  return out;
}

const char* const kEnds[] = {"\n", "\r\n", "\r\r\n", "\r"};

TEST(LineEnds, EveryEndReadsInAVcard) {
  for (const std::string end : kEnds) {
    SCOPED_TRACE(::testing::PrintToString(end));
    // The literal is broken after the three bytes of the UTF-8 byte order mark because the B of
    // BEGIN is a hex digit and would be drawn into the \xBF escape. The mark must not hide the
    // first BEGIN from either the detection or the reader.
    const std::string file = Joined({"\xEF\xBB\xBF" "BEGIN:VCARD", "VERSION:3.0", "FN:Chidi Okafor", "NOTE:one line,",
                                     "  folded", "", "TEL:555-0148", "END:VCARD", "BEGIN:VCARD", "VERSION:3.0",
                                     "FN:Second", "END:VCARD"},
                                    end);
    std::istringstream in(file);
    int line = 0;
    std::string text;
    EXPECT_EQ(DetectFormat(in, line, text), Format::kCards);
    // Detection has read from the stream. A failed state would make seekg do nothing, so it is
    // cleared first, and the reader then starts at the first byte again.
    in.clear();
    in.seekg(0);
    VcardReader reader(in);
    Vcard card;
    ASSERT_TRUE(reader.Next(card)) << reader.error();
    // VERSION, FN, NOTE and TEL: BEGIN and END are not kept as properties, the folded line belongs
    // to NOTE, and the blank line adds nothing.
    ASSERT_EQ(card.properties.size(), 4u);
    EXPECT_EQ(card.properties[1].value, "Chidi Okafor");
    // Unfolding drops the line end and one of the two spaces; the second space is text and stays
    // between the words.
    EXPECT_EQ(card.properties[2].value, "one line, folded");
    EXPECT_EQ(card.properties[3].line, 7) << "a blank line counts, the line end never twice";
    ASSERT_TRUE(reader.Next(card)) << reader.error();
    EXPECT_EQ(card.line, 9);
    EXPECT_EQ(card.properties[1].value, "Second");
    // Next returns false at the end of the file as well as on an error, so the empty error text is
    // what proves a proper end.
    EXPECT_FALSE(reader.Next(card));
    EXPECT_EQ(reader.error(), "");
  }
}

TEST(LineEnds, EveryEndReadsInACalendar) {
  for (const std::string end : kEnds) {
    SCOPED_TRACE(::testing::PrintToString(end));
    const std::string file =
        Joined({"BEGIN:VCALENDAR", "VERSION:2.0", "BEGIN:VEVENT", "UID:4A1F6C2E-9B3D", " -4E8A", "SUMMARY:Theatre",
                "DTSTART:20260604T193000", "END:VEVENT", "END:VCALENDAR"},
               end);
    std::istringstream in(file);
    int line = 0;
    std::string text;
    EXPECT_EQ(DetectFormat(in, line, text), Format::kCalendar);
    in.clear();
    in.seekg(0);
    CalendarReader reader(in);
    CalendarComponent c;
    ASSERT_TRUE(reader.Next(c)) << reader.error();
    EXPECT_EQ(c.name, "VEVENT");
    EXPECT_EQ(c.line, 3);
    EXPECT_EQ(c.uid, "4A1F6C2E-9B3D-4E8A");
    // The text keeps the fold as it was written, though uid above is unfolded, and has CR LF
    // whichever end the file used.
    EXPECT_EQ(c.text, Joined({"BEGIN:VEVENT", "UID:4A1F6C2E-9B3D", " -4E8A", "SUMMARY:Theatre",
                              "DTSTART:20260604T193000", "END:VEVENT"},
                             "\r\n"))
        << "handed to libical with its own line ends";
    EXPECT_FALSE(reader.Next(c));
    EXPECT_EQ(reader.error(), "");
  }
}

// A file that ends without a line end, and a lone CR beside CR LF.
TEST(LineEnds, MixedEndsAndNoEndAtAll) {
  // Two CRs with no LF behind them are two ends, hence the empty second line, whereas CR CR LF in
  // the tests above is a single end.
  std::istringstream in("one\r\rtwo\r\nthree\rfour");
  LineReader lines(in);
  std::string line;
  std::vector<std::string> read;
  while (lines.Next(line)) read.push_back(line);
  EXPECT_EQ(read, (std::vector<std::string>{"one", "", "two", "three", "four"}));
  // "four" has no end and still counts as the fifth line.
  EXPECT_EQ(lines.number(), 5);
}

}  // namespace
}  // namespace pelm::exchange
