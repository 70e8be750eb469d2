// The appointment report menu, the date-range report with its range entry,
// question and filter, and the event search.
#include "reports/appointment_reports.h"

#include <string>

#include "dates/date_fields.h"
#include "model/entry_rules.h"
#include "model/text.h"
#include "platform/error.h"
#include "platform/keys.h"
#include "reports/output.h"
#include "shell/field_editor.h"
#include "shell/help.h"
#include "shell/screen.h"
#include "shell/windows.h"
#include "store/schema.h"

namespace pelm {
namespace {

namespace keys = platform::keys;
constexpr int kChannel = store::kTimeChannel;

// The search text takes up to 35 characters. Beside its label (from column
// 65 of a box whose border is column 80) they cannot fit, so the field has a
// row of its own below the label, where the 35 characters and the one the
// field editor accepts past a full field (columns 43-78) stay inside the
// box.
constexpr int kSearchWidth = 35;
constexpr int kSearchRow = 16;
constexpr int kSearchCol = 43;

constexpr const char* kFilterLines[6] = {
    "",
    "[ ] Exclude 'BLANK' entries.",
    "[ ] Include 'A' entries.",
    "[ ] Include 'D' entries.",
    "[ ] Include 'T' entries.",
    "[ ] Include 'P' entries.",
};

bool IsLetter(platform::Key key, char upper) {
  return !key.extended && (key.code == upper || key.code == upper - 'A' + 'a');
}

void DrawReportBox(Context& ctx) { DrawBox(ctx, 10, 40, 39, 10, 9, 15); }

void MoveToFirstEntry(Context& ctx) { ctx.isam.MoveFirst(kChannel); }

// --- Range entry ---------------------------------------------------------------

enum class Step { kDone, kLeave, kStartOver };

Step ReadBeginning(Context& ctx, DaySerial& begin) {
  for (;;) {
    ctx.DigitKey = 0;
    SetColour(ctx, 9, 15);
    const std::string text = ReadDigits(ctx, 13, 65);
    if (ctx.DigitKey == 1) return Step::kLeave;
    if (ctx.DigitKey == 2) return Step::kStartOver;
    // ALT+H has no meaning here: its empty text is refused as a date.
    if (!ParseDate(text, ctx.settings)) {
      Beep(ctx);
      ShowDateError(ctx, 17, 51);
      continue;
    }
    begin = DateToSerial(ctx, text);
    SetColour(ctx, 1, 15);
    MonoNormal(ctx);
    BlankAt(ctx, 13, 48, 25);
    PrintAt(ctx, 13, 48, FormatListDate(begin, ctx.settings));
    return Step::kDone;
  }
}

Step ReadEnding(Context& ctx, DaySerial& end) {
  for (;;) {
    ctx.DigitKey = 0;
    SetColour(ctx, 9, 15);
    PrintAt(ctx, 15, 48, "Ending Date" + Blanks(20));
    const std::string text = ReadDigits(ctx, 15, 65);
    if (ctx.DigitKey == 1) return Step::kLeave;
    if (ctx.DigitKey == 2) continue;
    if (!ParseDate(text, ctx.settings)) {
      ShowDateError(ctx, 17, 51);
      continue;
    }
    end = DateToSerial(ctx, text);
    SetColour(ctx, 1, 15);
    MonoNormal(ctx);
    // The typed digits at column 65 go, as the beginning's do.
    BlankAt(ctx, 15, 48, 25);
    PrintAt(ctx, 15, 48, FormatListDate(end, ctx.settings));
    return Step::kDone;
  }
}

// The two dates, in the box already drawn; false when the user left.
bool EnterDateRange(Context& ctx, DateRange& range) {
  for (;;) {
    SetColour(ctx, 9, 15);
    for (int row = 13; row <= 18; ++row) BlankAt(ctx, row, 48, 30);
    PrintAt(ctx, 13, 48, "Beginning Date");
    PrintAt(ctx, 15, 48, "Ending Date");
    PrintAt(ctx, 19, 48, "ESC, F1 - Exit, F2 - Start Over");

    Step step = ReadBeginning(ctx, range.begin);
    if (step == Step::kLeave) return false;
    if (step == Step::kStartOver) continue;
    step = ReadEnding(ctx, range.end);
    if (step == Step::kLeave) return false;

    if (range.end < range.begin) {
      Beep(ctx);
      SetColour(ctx, 4, 15);
      PrintAt(ctx, 17, 50, "Ending Date is earlier");
      PrintAt(ctx, 18, 50, "than Beginning Date");
      WaitKey(ctx);
      SetColour(ctx, 9, 15);
      continue;
    }
    return true;
  }
}

// --- The all-events question -----------------------------------------------------

enum class Answer { kAll, kFilter, kLeave, kStartOver };

Answer AskAllEvents(Context& ctx) {
  SetColour(ctx, 9, 15);
  BlankAt(ctx, 16, 41, 28);
  BlankAt(ctx, 17, 41, 32);
  SetColour(ctx, 4, 15);
  PrintAt(ctx, 16, 43, "Print ALL events in selected range ?");
  PrintAt(ctx, 17, 55, "(Y)es  (N)o");
  SetColour(ctx, 1, 15);
  PrintAt(ctx, 18, 54, "ALT+H = Help");
  for (;;) {
    HideCursor(ctx);
    const platform::Key key = ctx.console.WaitKey();
    if (key == keys::Enter || IsLetter(key, 'Y')) return Answer::kAll;
    if (IsLetter(key, 'N')) return Answer::kFilter;
    if (key == keys::Esc || key == keys::F(1)) return Answer::kLeave;
    if (key == keys::F(2)) return Answer::kStartOver;
    if (key == keys::AltH) {
      ShowHelp(ctx, "RPTA2");
      continue;
    }
    Beep(ctx);
  }
}

// --- The three date-range variants -------------------------------------------------

void ShowOnMonitor(Context& ctx, const EntrySelection& s) {
  DrawReportScreen(ctx);
  ReportStream out(ctx, kScreenDevice);
  WriteDateRangeBlocks(ctx, out, s);
  FinishReportScreen(ctx);
  out.Close();
}

// A printer failure ends the printing at once: what was sent stays
// printed, and the user starts the report again.
void PrintDateRange(Context& ctx, const EntrySelection& s, bool page_per_day) {
  HideCursor(ctx);
  try {
    ReportStream out(ctx, platform::kPrinterDevice);
    if (page_per_day) {
      WritePagePerDay(ctx, out, s);
    } else {
      WriteDateRangeBlocks(ctx, out, s);
    }
    out.Close();
  } catch (const platform::ProgramError&) {
    ShowPrinterError(ctx, 14, 40);
  }
}

}  // namespace

void AppointmentReportMenu(Context& ctx) {
  ctx.ReportRedraw = 0;
  DrawReportBox(ctx);
  SetColour(ctx, 4, 15);
  PrintAt(ctx, 11, 53, "Print APPIONTMENTS");
  SetColour(ctx, 9, 15);
  PrintAt(ctx, 13, 55, "Select Dates");
  PrintAt(ctx, 15, 55, "Search Event");
  SetColour(ctx, 4, 15);
  MonoAccent(ctx);
  PrintAt(ctx, 13, 62, "D");
  PrintAt(ctx, 15, 62, "E");
  SetColour(ctx, 9, 15);
  PrintAt(ctx, 18, 56, "ESC to Exit");

  HideCursor(ctx);
  const platform::Key key = ctx.console.WaitKey();
  if (IsLetter(key, 'D')) {
    DateRange range;
    SelectiveDatesReport(ctx, ctx.ReportRedraw, range);
  } else if (IsLetter(key, 'E')) {
    SearchEvents(ctx, ctx.ReportRedraw);
  } else if (key == keys::Enter || key == keys::Esc) {
    BlankReportBox(ctx);
    ctx.ReportRedraw = 0;
  } else {
    // Back in the Reports menu after the beep, the box goes as well: left
    // standing, its "D" would start the menu's Dump Names, and the menu's
    // Esc would leave the part right of column 65 on the main menu.
    Beep(ctx);
    BlankReportBox(ctx);
  }
}

bool SelectiveDatesReport(Context& ctx, int& report_redraw, DateRange& range) {
  ctx.isam.SetIndex(kChannel, "CalDate");
  for (;;) {
    // F2 at the question comes back here: the box drawn afresh is the one
    // the range entry starts over in, without the question's remnants.
    DrawReportBox(ctx);
    SetColour(ctx, 4, 15);
    PrintAt(ctx, 11, 51, "Print Selective Dates");
    if (!EnterDateRange(ctx, range)) {
      BlankReportBox(ctx);
      return false;
    }
    if (report_redraw == kRangeOnly) return true;

    const Answer answer = AskAllEvents(ctx);
    if (answer == Answer::kStartOver) continue;
    if (answer == Answer::kLeave) {
      report_redraw = 0;
      BlankReportBox(ctx);
      return true;
    }

    EntrySelection s;
    s.range = range;
    if (answer == Answer::kFilter) {
      DrawReportBox(ctx);
      int col = 48;
      EventFilter(ctx, 13, col);
      if (col == kFilterCancelled) {
        BlankReportBox(ctx);
        return true;
      }
      s.use_kinds = true;
      s.kinds = ctx.KindFlags;
    }

    const int choice = ChooseReportOutput(ctx, "Selective Dates");
    if (choice == kOutputMonitor) {
      report_redraw = -1;
      ShowOnMonitor(ctx, s);
    } else if (choice == kOutputPagePerDay || choice == kOutputContinuous) {
      report_redraw = 0;
      PrintDateRange(ctx, s, choice == kOutputPagePerDay);
    }
    if (choice != kOutputCancelled) MoveToFirstEntry(ctx);
    BlankReportBox(ctx);
    return true;
  }
}

void EventFilter(Context& ctx, int row, int& col) {
  for (int i = 1; i <= 5; ++i) ctx.KindFlags[i] = 0;
  SetColour(ctx, 4, 15);
  PrintAt(ctx, 11, 48, "Select Events to include");
  PrintAt(ctx, 19, 48, "Press ENTER to continue");
  SetColour(ctx, 1, 15);
  PrintAt(ctx, 18, 54, "ALT+H = Help");
  SetColour(ctx, 9, 15);
  for (int i = 1; i <= 5; ++i) PrintAt(ctx, row + i - 1, col, kFilterLines[i]);

  int line = 1;
  auto flip = [&] {
    int& flag = ctx.KindFlags[line];
    flag = flag == 0 ? -1 : 0;
    SetColour(ctx, 4, 15);
    PrintAt(ctx, row + line - 1, col + 1, flag != 0 ? "X" : " ");
  };
  for (;;) {
    HideCursor(ctx);
    const platform::Key key = ctx.console.WaitKey();
    if (key == keys::Enter) return;
    if (key == keys::Esc) {
      col = kFilterCancelled;
      return;
    }
    if (key == keys::Space) {
      flip();
    } else if (key == keys::Up) {
      line = line == 1 ? 5 : line - 1;
      flip();
    } else if (key == keys::Down) {
      line = line == 5 ? 1 : line + 1;
      flip();
    } else if (key == keys::AltH) {
      ShowHelp(ctx, "RPTA1");
    } else {
      Beep(ctx);
    }
  }
}

void SearchEvents(Context& ctx, int& report_redraw) {
  DrawReportBox(ctx);
  SetColour(ctx, 4, 15);
  PrintAt(ctx, 12, 53, "Serach for EVENT(S)");

  std::string text;
  for (;;) {
    SetColour(ctx, 9, 15);
    BlankAt(ctx, 14, 50, 28);
    BlankAt(ctx, kSearchRow, kSearchCol, kSearchWidth + 1);
    PrintAt(ctx, 14, 51, "Search for : ");
    PrintAt(ctx, 19, 42, "ESC to Return to Report Menu");
    ctx.LastKey = 0;
    SetColour(ctx, 1, 15);
    text = EditField(ctx, kSearchRow, kSearchCol, kSearchWidth, "");
    HideCursor(ctx);
    const int key = ctx.LastKey;
    ctx.LastKey = 0;
    if (key == kKeyLeave) {
      BlankReportBox(ctx);
      return;
    }
    if (key != 2) break;  // F2 edits again; every other key goes on
  }

  const int choice = ChooseReportOutput(ctx, "Events");
  if (choice == kOutputCancelled) {
    BlankReportBox(ctx);
    return;
  }
  const bool screen = choice == kOutputMonitor;

  EntrySelection s;
  int mode = kRangeOnly;
  if (!SelectiveDatesReport(ctx, mode, s.range)) return;
  s.use_text = true;
  s.text = text;

  if (screen) {
    DrawReportScreen(ctx);
    report_redraw = -1;
  } else {
    report_redraw = 0;
    HideCursor(ctx);
  }
  try {
    ReportStream out(ctx, screen ? kScreenDevice : platform::kPrinterDevice);
    const bool finished = WriteSearchBlocks(ctx, out, s);
    if (screen && finished) FinishReportScreen(ctx);
    out.Close();
  } catch (const platform::ProgramError&) {
    ctx.console.ResetTextWindow();
    ShowPrinterError(ctx, 13, 40);
    ClearBox(ctx, 10, 40, 41, 10, 14, 1);
    // The Reports menu stays on the screen after printing; a search shown
    // on the monitor has drawn over it, so the main menu must redraw.
    report_redraw = screen ? -1 : 0;
    MoveToFirstEntry(ctx);
    return;
  }
  BlankReportBox(ctx);
  MoveToFirstEntry(ctx);
}

}  // namespace pelm
