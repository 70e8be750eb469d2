// Help boxes: placement from the text, colours, the prompt, the screen put
// back; and the inline messages.
#include "shell/help.h"

#include <gtest/gtest.h>

#include "model/text.h"
#include "shell/screen.h"
#include "store/schema.h"
#include "support/world.h"

namespace pelm {
namespace {

using platform::Attr;

class Help : public testing::ScreenTest {
 protected:
  // Stores a help text under `key` with the given lines.
  void AddMessage(const std::string& key, const std::vector<std::string>& lines) {
    store::MessageRecord m;
    m.KEY = Pad(key, 5);
    std::string txt;
    for (const std::string& l : lines) txt += Pad(l, 65);
    m.TXT = Pad(txt, 455);
    m.HGT = static_cast<std::int16_t>(lines.size());
    store::Insert(ctx().isam, store::kMessagesChannel, m);
  }
  // Fills the screen with a pattern so that restoring can be checked.
  void Pattern() {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        con().SetCell(r, c, platform::Cell{static_cast<std::uint8_t>('a' + (r + c) % 26),
                                           static_cast<std::uint8_t>(r * 3 + c)});
  }
  // Runs ShowHelp but stops it while the box is up (the key script is
  // empty), so the box can be inspected.
  void ShowAndHold(const std::string& key) {
    EXPECT_THROW(ShowHelp(ctx(), key), platform::KeyScriptExhausted);
  }
};

TEST_F(Help, BoxRowsFollowTheNumberOfLines) {
  struct Case {
    int hgt;
    int top, bottom, heading, prompt;
  };
  for (Case c : {Case{1, 11, 15, 12, 14}, Case{3, 10, 16, 11, 15}, Case{7, 8, 18, 9, 17}}) {
    std::vector<std::string> lines{"Heading line"};
    for (int n = 2; n <= c.hgt; ++n) lines.push_back("Body line number " + std::to_string(n) + " of the text");
    const std::string key = "T" + std::to_string(c.hgt);
    AddMessage(key, lines);
    ClearScreen(ctx());
    ShowAndHold(key);
    const int w = 30;  // the longest line, "Body line number 2 of the text"
    const int hw = c.hgt == 1 ? 12 : w;
    const int l = (80 - hw) / 2;
    EXPECT_EQ(con().GetCell(c.top, l).ch, 177) << c.hgt;
    EXPECT_EQ(con().GetCell(c.bottom, l + hw + 5).ch, 177) << c.hgt;
    EXPECT_EQ(con().GetCell(c.top - 1, l).ch, ' ') << c.hgt;
    EXPECT_EQ(con().GetCell(c.bottom + 1, l).ch, ' ') << c.hgt;
    EXPECT_EQ(con().TextAt(c.heading, l + 2, 12), "Heading line") << c.hgt;
    EXPECT_EQ(con().GetCell(c.heading, l + 2).attr, Attr(4, 15));
    if (c.hgt > 1) {
      EXPECT_EQ(con().TextAt(c.heading + 1, l + 2, 16), "Body line number");
      EXPECT_EQ(con().GetCell(c.heading + 1, l + 2).attr, Attr(1, 15));
    }
    EXPECT_EQ(con().TextAt(c.prompt, l + 4, 25), "Press any key to continue") << c.hgt;
    EXPECT_EQ(con().GetCell(c.prompt, l + 4).attr, Attr(4, 15));
    EXPECT_EQ(con().GetCell(c.top, l).attr, Attr(9, 15));
  }
}

TEST_F(Help, LongestLineOf65GivesColumns7To77) {
  AddMessage("WIDE", {"Heading", std::string(65, 'x')});
  ShowAndHold("WIDE");
  EXPECT_EQ(con().GetCell(11, 7).ch, 177);
  EXPECT_EQ(con().GetCell(11, 77).ch, 177);
  EXPECT_EQ(con().GetCell(11, 6).ch, ' ');
  EXPECT_EQ(con().GetCell(11, 78).ch, ' ');
  EXPECT_EQ(con().TextAt(11, 9, 7), "Heading");
}

TEST_F(Help, PromptRunsOverTheBorderOfANarrowBox) {
  AddMessage("NARR", {"Short"});
  ShowAndHold("NARR");
  // w = 5: box columns 37-46; the prompt starts at 41 and passes 46.
  EXPECT_EQ(con().TextAt(14, 41, 25), "Press any key to continue");
}

// The text is short, so the prompt runs over the box's border; closing the
// box must give back those cells as well.
TEST_F(Help, ScreenComesBackExactlyAndColoursEndAtDefault) {
  AddMessage("REST", {"Heading", "Body"});
  Pattern();
  std::vector<platform::Cell> before;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) before.push_back(con().GetCell(r, c));
  con().Type("x");
  ShowHelp(ctx(), "REST");
  std::size_t i = 0;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(con().GetCell(r, c), before[i++]) << r << "," << c;
  EXPECT_EQ(con().Foreground(), 14);
  EXPECT_EQ(con().Background(), 1);
}

TEST_F(Help, EveryShippedKeyShowsItsText) {
  for (const char* key : {"APPT1", "APPT8", "ROLO1", "ROLO9", "CALC1", "CALD1", "CALM1", "RPTA1", "RPTA2"}) {
    ClearScreen(ctx());
    ShowAndHold(key);
    EXPECT_NE(con().Screen().find("Press any key to continue"), std::string::npos) << key;
    EXPECT_EQ(con().Screen().find("No help is available"), std::string::npos) << key;
  }
}

TEST_F(Help, MissingKeySaysSoAndRestores) {
  ShowAndHold("NONE9");
  EXPECT_NE(con().Screen().find("No help is available"), std::string::npos);
  Pattern();
  const std::string row12 = con().Row(12);
  con().Type("x");
  ShowHelp(ctx(), "NONE9");
  EXPECT_EQ(con().Row(12), row12);
}

TEST_F(Help, InlineMessagesAndTheDateError) {
  struct Case {
    FieldMessage message;
    int col;
    const char* text;
  };
  const Case cases[] = {
      {FieldMessage::kInvalidDate, 30, "Invalid Date Format"},
      {FieldMessage::kInvalidLead, 31, "Invalid Lead Time"},
      {FieldMessage::kInvalidPerm, 34, "Invalid PERM"},
      {FieldMessage::kInvalidTime, 30, "Invalid Time Format"},
  };
  for (const Case& c : cases) {
    ClearScreen(ctx());
    con().ResetBells();
    SetColour(ctx(), 14, 1);
    ShowFieldMessage(ctx(), c.message);
    EXPECT_EQ(RTrim(con().Row(19)), Blanks(c.col - 1) + c.text);
    EXPECT_EQ(con().GetCell(19, c.col).attr, Attr(14, 1));
    EXPECT_EQ(con().Bells(), 1);
  }
  con().ResetBells();
  ShowDateError(ctx(), 17, 51);
  EXPECT_EQ(con().TextAt(17, 51, 19), "Invalid Date Format");
  EXPECT_EQ(con().GetCell(17, 51).attr, Attr(4, 15));
  EXPECT_EQ(con().Bells(), 1);
  EXPECT_EQ(con().Foreground(), 9);
  EXPECT_EQ(con().Background(), 15);
}

}  // namespace
}  // namespace pelm
