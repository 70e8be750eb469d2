// What every report shares: the box in which the user chooses between
// printing and showing a report, the report output stream (channel 9) on
// the printer "LPT1:" or the screen "SCRN:", the screen frame of a report
// shown on the monitor, and the printer failure box.
//
// A report owns its stream from its start to its end. The stream closes
// itself on every way out - a failure included - and a screen stream gives
// the console its whole screen back, so nothing of a report outlives it.
// Page lengths and line counters belong to each report; the stream only
// writes lines and ends pages.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/printer.h"
#include "shell/context.h"

namespace pelm {

// Results of ChooseReportOutput.
inline constexpr int kOutputPrint = 1;          // print (title "Events" only)
inline constexpr int kOutputMonitor = 2;        // display on the monitor
inline constexpr int kOutputPagePerDay = 3;     // print, a page for each day
inline constexpr int kOutputContinuous = 4;     // print, all days run on
inline constexpr int kOutputCancelled = 19;     // Esc

inline constexpr const char* kScreenDevice = "SCRN:";

// The output choice box over rows 10-20, columns 40-80, headed "Print "
// and the title. P prints (for any title but "Events" after the page
// question), D shows the report on the monitor, Esc - here or in the page
// question - blanks the box and cancels. Letters count in either case;
// other keys beep.
int ChooseReportOutput(Context& ctx, std::string_view title);

// The "Printer malfunction" box with its top left corner at (top, left):
// a beep, the box, one key, then the box area blanked in (14, 1).
void ShowPrinterError(Context& ctx, int top, int left);

// Blanks rows 10-20, columns 40-80 in (14, 1): the area of the report boxes.
void BlankReportBox(Context& ctx);

// How a report line looks on the screen; the printer gets plain text.
enum class LineStyle {
  kText,     // 14 on 1
  kHeading,  // 12 on 1: month headings
  kDay,      // 11 on 1: day lines
};

// The report output stream, opened by device name: "LPT1:" starts a print
// job, "SCRN:" writes to the console's text window (which the caller has
// set up, normally with DrawReportScreen). Another name is refused with a
// ProgramError. Every line ends with CR LF on paper and a new line on the
// screen.
class ReportStream {
 public:
  ReportStream(Context& ctx, std::string_view device);
  ~ReportStream();  // closes quietly; call Close to hear of a failure
  ReportStream(const ReportStream&) = delete;
  ReportStream& operator=(const ReportStream&) = delete;

  bool IsScreen() const { return printer_ == nullptr; }

  void WriteLine(std::string_view text, LineStyle style = LineStyle::kText);
  // Ends the page. On paper a form feed. On the screen a pause: the key is
  // waited for with the cursor hidden, then the text window is cleared and
  // printing goes on at row 4, column 1. True when the key was Esc (the
  // caller decides whether that stops it).
  bool EndPage();
  // A form feed alone (paper only; nothing on the screen).
  void FormFeed();
  // Ends the print job (throws when it failed) or gives the screen back.
  void Close();

 private:
  Context& ctx_;
  std::unique_ptr<platform::PrintJob> printer_;
  bool closed_ = false;
};

// The screen frame of a report shown on the monitor: the screen cleared in
// (14, 1), the title bar, and printing limited to the scrolling rows 3-23.
void DrawReportScreen(Context& ctx);

// The end of a report shown on the monitor: the whole screen given back,
// "Do you wish to make an appointment ?" and on Y the appointment session
// in add mode; then the screen is cleared.
void FinishReportScreen(Context& ctx);

}  // namespace pelm
