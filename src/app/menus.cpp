// The menus: their tables, the highlight bar, and what each entry runs.
#include "app/menus.h"

#include <optional>

#include "appointments/delete_range.h"
#include "appointments/session.h"
#include "dates/calculators.h"
#include "dates/month_calendar.h"
#include "model/text.h"
#include "names/card_session.h"
#include "names/import.h"
#include "platform/error.h"
#include "reports/appointment_reports.h"
#include "reports/name_reports.h"
#include "utilities/export_names.h"
#include "store/schema.h"
#include "utilities/group_utilities.h"
#include "shell/screen.h"

namespace pelm {

const MenuEntry kMainMenu[5] = {
    {"Calendar", 3, 2, 1, 'C'},  {"Appointments", 5, 2, 1, 'A'}, {"Names", 7, 2, 1, 'N'},
    {"UtilitieS", 9, 2, 9, 'S'}, {"Reports", 11, 2, 1, 'R'},
};
const MenuEntry kCalendarMenu[3] = {
    {"Project - a - Month", 3, 17, 1, 'P'},
    {"Days Between Two Date", 5, 17, 1, 'D'},
    {"Calendar Arithmetic", 7, 17, 10, 'A'},
};
const MenuEntry kUtilitiesMenu[7] = {
    {"Delete Appointments", 9, 17, 1, 'D'},      {"Delete Names", 11, 17, 8, 'N'},
    {"Archive Names", 13, 17, 1, 'A'},           {"Retrieve Archived Names", 15, 17, 1, 'R'},
    {"Export Names", 17, 17, 1, 'E'},            {"Import Names", 19, 17, 1, 'I'},
    {"Mail Merge", 21, 17, 1, 'M'},
};
const MenuEntry kReportsMenu[5] = {
    {"Appointments", 11, 17, 1, 'A'},          {"Rolodex Cards", 13, 17, 1, 'R'},
    {"Mailing Labels", 15, 17, 1, 'M'},        {"Alphabetized Listing", 17, 17, 14, 'L'},
    {"Dump Names", 19, 17, 1, 'D'},
};

namespace {

constexpr int kMainWidth = 15;
constexpr int kCalendarWidth = 22;
constexpr int kUtilitiesWidth = 24;
constexpr int kReportsWidth = 24;

const MenuEntry& Current(const Context& ctx, Menu menu) {
  int i = ctx.MenuChoice;
  if (i < 1 || i > static_cast<int>(menu.size())) i = 1;
  return menu[static_cast<std::size_t>(i - 1)];
}

void DrawBar(Context& ctx, const MenuEntry& e, int bar_width) {
  PrintAt(ctx, e.row, e.col - 1, Blanks(bar_width));
  PrintAt(ctx, e.row, e.col, e.label);
}

// Every entry plain, then ctx.MenuChoice highlighted. Each plain entry goes
// through DrawEntryNormal, so on a monochrome display every hot letter is
// accented from the start rather than only once the bar has passed over it.
void DrawMenu(Context& ctx, Menu menu, int bar_width) {
  const int choice = ctx.MenuChoice;
  for (int i = 1; i <= static_cast<int>(menu.size()); ++i) {
    ctx.MenuChoice = i;
    DrawEntryNormal(ctx, menu, bar_width);
  }
  ctx.MenuChoice = choice;
  DrawEntryHighlighted(ctx, menu, bar_width);
}

// Reads keys until the user picks an entry (its number is returned) or
// leaves with Esc (nothing is returned). Moving the highlight and refusing
// keys happen here.
std::optional<int> ChooseEntry(Context& ctx, Menu menu, int bar_width) {
  for (;;) {
    HideCursor(ctx);
    platform::Key key = ctx.console.WaitKey();
    if (key == platform::keys::Esc) return std::nullopt;
    if (key.extended) {
      if (key.code == platform::keys::kDown) {
        MenuDown(ctx, menu, bar_width);
      } else if (key.code == platform::keys::kUp) {
        MenuUp(ctx, menu, bar_width);
      } else {
        Beep(ctx);
      }
      continue;
    }
    if (key == platform::keys::Enter) return ctx.MenuChoice;
    const int letter = Upper(std::string(1, static_cast<char>(key.code)))[0];
    bool found = false;
    for (int i = 1; i <= static_cast<int>(menu.size()) && !found; ++i) {
      if (menu[static_cast<std::size_t>(i - 1)].hot_key == letter) {
        DrawEntryNormal(ctx, menu, bar_width);
        ctx.MenuChoice = i;
        DrawEntryHighlighted(ctx, menu, bar_width);
        found = true;
      }
    }
    if (found) return ctx.MenuChoice;
    Beep(ctx);
  }
}

}  // namespace

void DrawEntryNormal(Context& ctx, Menu menu, int bar_width) {
  const MenuEntry& e = Current(ctx, menu);
  SetColour(ctx, 4, 15);
  DrawBar(ctx, e, bar_width);
  SetColour(ctx, 1, 15);
  MonoAccent(ctx);
  PrintAt(ctx, e.row, e.col + e.hot_pos - 1, std::string(1, static_cast<char>(e.hot_key)));
}

// On a monochrome display the highlight colours would become black on
// bright white like the plain entries around it, and the bar could not be
// seen: there it is drawn bright on black, as the accents are.
void DrawEntryHighlighted(Context& ctx, Menu menu, int bar_width) {
  const MenuEntry& e = Current(ctx, menu);
  SetColour(ctx, 15, 12);
  MonoAccent(ctx);
  DrawBar(ctx, e, bar_width);
  PrintAt(ctx, e.row, e.col + e.hot_pos - 1, std::string(1, static_cast<char>(e.hot_key)));
  SetColour(ctx, 4, 15);
}

void MenuDown(Context& ctx, Menu menu, int bar_width) {
  DrawEntryNormal(ctx, menu, bar_width);
  ctx.MenuChoice = ctx.MenuChoice >= static_cast<int>(menu.size()) ? 1 : ctx.MenuChoice + 1;
  DrawEntryHighlighted(ctx, menu, bar_width);
}

void MenuUp(Context& ctx, Menu menu, int bar_width) {
  DrawEntryNormal(ctx, menu, bar_width);
  ctx.MenuChoice = ctx.MenuChoice <= 1 ? static_cast<int>(menu.size()) : ctx.MenuChoice - 1;
  DrawEntryHighlighted(ctx, menu, bar_width);
}

void MainMenu(Context& ctx) {
  enum class Redraw { kTop, kFull, kPanel, kNone };
  Redraw redraw = Redraw::kTop;
  for (;;) {
    switch (redraw) {
      case Redraw::kTop:
        ctx.MenuChoice = 1;
        [[fallthrough]];
      case Redraw::kFull:
        SetColour(ctx, 14, 1);
        ClearScreen(ctx);
        HideCursor(ctx);
        TitleBar(ctx);
        [[fallthrough]];
      case Redraw::kPanel:
        SetColour(ctx, 14, 1);
        BlankArea(ctx, 2, 15, 22, 36);
        SetColour(ctx, 4, 15);
        BlankArea(ctx, 2, 1, 12, 15);
        DrawMenu(ctx, kMainMenu, kMainWidth);
        break;
      case Redraw::kNone:
        break;
    }
    redraw = Redraw::kNone;

    std::optional<int> entry = ChooseEntry(ctx, kMainMenu, kMainWidth);
    if (!entry) {
      HideCursor(ctx);
      SetColourDirect(ctx, 15, 0);
      ClearScreen(ctx);
      return;
    }
    switch (*entry) {
      case 1:
        CalendarMenu(ctx);
        redraw = Redraw::kTop;
        break;
      case 2: {
        std::string mode;
        AppointmentSession(ctx, mode);
        ctx.MenuChoice = 2;
        redraw = Redraw::kFull;
        break;
      }
      case 3:
        // Every visit starts in the full-name view, whatever view the last
        // one was left in.
        ctx.isam.SetIndex(store::kNamesChannel, "AssocName");
        NameSession(ctx, "");
        ctx.MenuChoice = 3;
        redraw = Redraw::kFull;
        break;
      case 4:
        UtilitiesMenu(ctx);
        if (ctx.LastKey == 69) {
          ctx.LastKey = 0;
          ctx.MenuChoice = 4;
          redraw = Redraw::kFull;
        } else {
          redraw = Redraw::kPanel;
        }
        break;
      case 5:
        ReportsMenu(ctx);
        if (ctx.ReportRedraw == -1) {
          ctx.MenuChoice = 5;
          redraw = Redraw::kFull;
        }
        break;
    }
  }
}

void CalendarMenu(Context& ctx) {
  ctx.MenuChoice = 1;
  SetColour(ctx, 4, 15);
  BlankArea(ctx, 2, 16, 8, 37);
  DrawMenu(ctx, kCalendarMenu, kCalendarWidth);
  for (;;) {
    std::optional<int> entry = ChooseEntry(ctx, kCalendarMenu, kCalendarWidth);
    if (!entry) {
      SetColour(ctx, 14, 1);
      BlankArea(ctx, 2, 16, 8, 37);
      SetColour(ctx, 4, 15);
      return;
    }
    switch (*entry) {
      case 1:
        ProjectMonth(ctx);
        if (ctx.DigitKey != 1) return;  // a grid was shown and has cleared the screen
        ctx.DigitKey = 0;
        ctx.MenuChoice = 1;
        break;
      case 2:
        DaysBetween(ctx);
        break;
      case 3:
        CalendarArithmetic(ctx);
        break;
    }
  }
}

void UtilitiesMenu(Context& ctx) {
  ctx.MenuChoice = 1;
  SetColour(ctx, 4, 15);
  BlankArea(ctx, 8, 16, 22, 39);
  DrawMenu(ctx, kUtilitiesMenu, kUtilitiesWidth);
  for (;;) {
    std::optional<int> entry = ChooseEntry(ctx, kUtilitiesMenu, kUtilitiesWidth);
    if (!entry) {
      SetColour(ctx, 14, 1);
      BlankArea(ctx, 2, 16, 22, 39);
      SetColour(ctx, 4, 15);
      ctx.MenuChoice = 4;
      return;
    }
    switch (*entry) {
      case 1:
        DeleteAppointments(ctx);
        break;
      case 2:
        DeleteNamesByGroup(ctx);
        break;
      case 3:
        ArchiveNames(ctx);
        break;
      case 4:
        RetrieveNames(ctx);
        break;
      case 5:
        ExportNames(ctx);
        break;
      case 6:
        // The import uses the whole screen and leaves LastKey 69, so that
        // the main menu draws itself again.
        ImportNames(ctx);
        return;
      case 7:
        MailMerge(ctx);
        break;
    }
  }
}

void ReportsMenu(Context& ctx) {
  ctx.MenuChoice = 1;
  SetColour(ctx, 4, 15);
  BlankArea(ctx, 10, 16, 20, 39);
  DrawMenu(ctx, kReportsMenu, kReportsWidth);
  for (;;) {
    std::optional<int> entry = ChooseEntry(ctx, kReportsMenu, kReportsWidth);
    if (!entry) {
      SetColour(ctx, 14, 1);
      BlankArea(ctx, 10, 16, 20, 65);
      SetColour(ctx, 4, 15);
      ctx.MenuChoice = 5;
      return;
    }
    // A failure inside a report that the report does not handle itself
    // abandons that report; the menu goes on with its next key.
    try {
      switch (*entry) {
        case 1:
          AppointmentReportMenu(ctx);
          break;
        case 2:
          RolodexCards(ctx);
          break;
        case 3:
          MailingLabels(ctx);
          break;
        case 4:
          AlphaListing(ctx);
          break;
        case 5:
          DumpNames(ctx);
          break;
      }
    } catch (const platform::ProgramError&) {
      ctx.console.ResetTextWindow();
      SetColour(ctx, 14, 1);
      BlankArea(ctx, 10, 40, 20, 80);
      SetColour(ctx, 4, 15);
    }
    if (*entry == 1 && ctx.ReportRedraw == -1) {
      SetColour(ctx, 14, 1);
      ClearScreen(ctx);
      return;
    }
  }
}

}  // namespace pelm
