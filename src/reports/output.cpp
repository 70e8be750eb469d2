// The output choice box, the report stream, the report screen frame and the
// printer failure box.
#include "reports/output.h"

#include "appointments/session.h"
#include "appointments/todays_activities.h"
#include "model/dates.h"
#include "model/text.h"
#include "platform/error.h"
#include "platform/keys.h"
#include "shell/screen.h"
#include "shell/windows.h"

namespace pelm {
namespace {

namespace keys = platform::keys;

// The report window on the screen.
constexpr int kWindowTop = 3;
constexpr int kWindowBottom = 23;
constexpr int kRowAfterPage = 4;

// A key as the boxes compare it: the letter in upper case, or 0 for an
// extended key (no letter of these boxes).
int UpperLetter(platform::Key key) {
  if (key.extended) return 0;
  return key.code >= 'a' && key.code <= 'z' ? key.code - 'a' + 'A' : key.code;
}

// Column of the heading: 45 + (34 - length) / 2, halves rounded to the even
// neighbour ("Print Selective Dates" at 51, "Print Events" at 56).
int HeadingColumn(int length) {
  const int twice = 34 - length;  // twice the offset
  int offset = twice / 2;
  if (twice % 2 != 0 && offset % 2 != 0) offset += twice > 0 ? 1 : -1;
  return 45 + offset;
}

void DrawOutputChoice(Context& ctx, const std::string& heading) {
  DrawBox(ctx, 10, 40, 39, 10, 9, 15);
  SetColour(ctx, 4, 15);
  PrintAt(ctx, 12, HeadingColumn(static_cast<int>(heading.size())), heading);
  SetColour(ctx, 9, 15);
  PrintAt(ctx, 14, 48, "Print HardCopy");
  PrintAt(ctx, 16, 48, "Display on Monitor");
  SetColour(ctx, 4, 15);
  MonoAccent(ctx);
  PrintAt(ctx, 14, 48, "P");
  PrintAt(ctx, 16, 48, "D");
  SetColour(ctx, 9, 15);
  PrintAt(ctx, 18, 57, "ESC to Exit");
  HideCursor(ctx);
}

// "Separate page for each day . ." - Y, N or Esc.
int AskPagePerDay(Context& ctx) {
  SetColour(ctx, 9, 15);
  for (int row = 14; row <= 18; ++row) BlankAt(ctx, row, 48, 32);
  PrintAt(ctx, 15, 48, "Separate page for each day . .");
  PrintAt(ctx, 16, 51, "(Y)es (N)o  ?");
  SetColour(ctx, 4, 15);
  MonoNormal(ctx);
  PrintAt(ctx, 16, 52, "Y");
  PrintAt(ctx, 16, 58, "N");
  SetColour(ctx, 9, 15);
  PrintAt(ctx, 19, 53, "ESC to Exit");
  for (;;) {
    HideCursor(ctx);
    const platform::Key key = ctx.console.WaitKey();
    if (key == keys::Esc) {
      BlankReportBox(ctx);
      return kOutputCancelled;
    }
    switch (UpperLetter(key)) {
      case 'Y': return kOutputPagePerDay;
      case 'N': return kOutputContinuous;
      default: Beep(ctx);
    }
  }
}

}  // namespace

int ChooseReportOutput(Context& ctx, std::string_view title) {
  DrawOutputChoice(ctx, "Print " + std::string(title));
  for (;;) {
    HideCursor(ctx);
    const platform::Key key = ctx.console.WaitKey();
    if (key == keys::Esc) {
      BlankReportBox(ctx);
      return kOutputCancelled;
    }
    switch (UpperLetter(key)) {
      case 'D': return kOutputMonitor;
      case 'P': return title == "Events" ? kOutputPrint : AskPagePerDay(ctx);
      default: Beep(ctx);
    }
  }
}

void ShowPrinterError(Context& ctx, int top, int left) {
  Beep(ctx);
  DrawBox(ctx, top, left, 34, 6, 9, 15);
  SetColour(ctx, 4, 15);
  PrintAt(ctx, top + 1, left + 5, "Printer malfunction");
  SetColour(ctx, 9, 15);
  PrintAt(ctx, top + 3, left + 5, "Please correct and restart");
  PrintAt(ctx, top + 4, left + 5, "   your print operation.");
  PrintAt(ctx, top + 5, left + 5, "Press any key to continue");
  WaitKey(ctx);
  ClearBox(ctx, top, left, 36, 6, 14, 1);
  SetColour(ctx, 14, 1);
}

void BlankReportBox(Context& ctx) {
  SetColour(ctx, 14, 1);
  BlankArea(ctx, 10, 40, 20, 80);
}

// --- The report stream ------------------------------------------------------

ReportStream::ReportStream(Context& ctx, std::string_view device) : ctx_(ctx) {
  if (device == platform::kPrinterDevice) {
    printer_ = std::make_unique<platform::PrintJob>(ctx.settings);
  } else if (device != kScreenDevice) {
    throw platform::ProgramError(std::string(device), "no such output device");
  }
}

ReportStream::~ReportStream() {
  if (IsScreen()) ctx_.console.ResetTextWindow();
  // A print job abandoned on the way out is finished by its own destructor.
}

void ReportStream::WriteLine(std::string_view text, LineStyle style) {
  if (printer_) {
    printer_->WriteLine(text);
    return;
  }
  switch (style) {
    case LineStyle::kText: SetColour(ctx_, 14, 1); break;
    case LineStyle::kHeading: SetColour(ctx_, 12, 1); break;
    case LineStyle::kDay: SetColour(ctx_, 11, 1); break;
  }
  ctx_.console.Print(text);
  ctx_.console.NewLine();
  SetColour(ctx_, 14, 1);
}

bool ReportStream::EndPage() {
  if (printer_) {
    printer_->FormFeed();
    return false;
  }
  HideCursor(ctx_);
  const platform::Key key = ctx_.console.WaitKey();
  SetColour(ctx_, 14, 1);
  ctx_.console.FormFeed();
  ctx_.console.Locate(kRowAfterPage, 1);
  ctx_.console.SetCursorVisible(false);
  return key == keys::Esc;
}

void ReportStream::FormFeed() {
  if (printer_) printer_->FormFeed();
}

void ReportStream::Close() {
  if (closed_) return;
  closed_ = true;
  if (printer_) {
    printer_->Close();
  } else {
    ctx_.console.ResetTextWindow();
  }
}

// --- The screen frame ---------------------------------------------------------

void DrawReportScreen(Context& ctx) {
  SetColour(ctx, 14, 1);
  ClearScreen(ctx);
  TitleBar(ctx);  // row 1 in (14, 12): the two 127s, "ESC to Exit", "P E L M"
  SetColour(ctx, 14, 1);
  ctx.console.SetTextWindow(kWindowTop, kWindowBottom);
  ctx.console.SetCursorVisible(false);
}

void FinishReportScreen(Context& ctx) {
  ctx.console.ResetTextWindow();
  HideCursor(ctx);
  if (Upper(AskMakeAppointment(ctx)) == "Y") {
    std::string mode = "Y";
    AppointmentSession(ctx, mode);
  }
  SetColour(ctx, 14, 1);
  ClearScreen(ctx);
}

}  // namespace pelm
