// Today's activities: the question that offers to make an appointment.
#include "appointments/todays_activities.h"

#include <gtest/gtest.h>

#include "platform/keys.h"
#include "support/bare_context.h"

namespace pelm {
namespace {

namespace k = platform::keys;

TEST(AskMakeAppointment, ShowsTheQuestionWithTheLettersInLightRed) {
  testing::BareContext w;
  w.con.Type("y");
  EXPECT_EQ(AskMakeAppointment(w.ctx), "y");
  EXPECT_EQ(w.con.TextAt(24, 16, 48), "Do you wish to make an appointment ? (Y)es  (N)o");
  for (int col : {54, 61}) {
    EXPECT_EQ(w.con.GetCell(24, col).attr, platform::Attr(12, 1)) << col;
  }
  for (int col : {16, 53, 55, 60, 62, 63}) {
    EXPECT_EQ(w.con.GetCell(24, col).attr, platform::Attr(14, 1)) << col;
  }
  EXPECT_EQ(w.ctx.console.Foreground(), 14);
}

TEST(AskMakeAppointment, ReturnsTheLetterAsTypedAfterBellsForOtherKeys) {
  struct Case {
    std::initializer_list<platform::Key> keys;
    const char* answer;
    int bells;
  };
  const Case cases[] = {
      {{platform::Key::Char('Y')}, "Y", 0},
      {{platform::Key::Char('n')}, "n", 0},
      {{platform::Key::Char('N')}, "N", 0},
      {{k::Enter, k::Esc, platform::Key::Char('x'), k::F(1), platform::Key::Char('y')}, "y", 4},
      // An extended key whose scan code is a letter's code is no letter.
      {{platform::Key::Ext('Y'), platform::Key::Ext('n'), platform::Key::Char('n')}, "n", 2},
  };
  for (const Case& c : cases) {
    testing::BareContext w;
    w.con.Keys(c.keys);
    EXPECT_EQ(AskMakeAppointment(w.ctx), c.answer);
    EXPECT_EQ(w.con.Bells(), c.bells) << c.answer;
    EXPECT_EQ(w.con.KeysLeft(), 0u);
  }
}

TEST(AskMakeAppointment, UsesTheWholeScreenAfterAReportWindow) {
  testing::BareContext w;
  w.ctx.console.SetTextWindow(3, 23);
  w.con.Type("n");
  AskMakeAppointment(w.ctx);
  EXPECT_EQ(w.ctx.console.WindowTop(), 1);
  EXPECT_EQ(w.ctx.console.WindowBottom(), 25);
  EXPECT_EQ(w.con.TextAt(24, 54, 1), "Y");
}

}  // namespace
}  // namespace pelm
