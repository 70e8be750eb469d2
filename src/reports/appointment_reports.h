// The appointment reports of the Reports menu: the two-entry box "Print
// APPIONTMENTS", the date-range report (the range entry, the all-events
// question, the event filter and the three output variants) and the event
// search. Both read table "Time" of Calendar.MDB in "CalDate" order; each
// leaves "CalDate" current and the table's first record current after a
// report.
//
// ReportRedraw: a report that drew over the whole screen (shown on the
// monitor) sets it to -1, so that the Reports menu hands back to the main
// menu for a full redraw; printing or leaving sets it to 0.
//
// Failures. The printed variants and the search trap a printer failure
// (platform::ProgramError, whatever its cause) with the "Printer
// malfunction" box and return; the date-range report shown on the monitor
// lets a failure rise to the Reports menu, which abandons the report.
#pragma once

#include "reports/appointment_layouts.h"
#include "shell/context.h"

namespace pelm {

// The mode of SelectiveDatesReport that asks for the range alone.
inline constexpr int kRangeOnly = 9;
// The column EventFilter hands back when the user pressed Esc.
inline constexpr int kFilterCancelled = 99;

// The box over rows 10-20, columns 40-80: D starts SelectiveDatesReport, E
// SearchEvents, Enter or Esc blanks the box; any other key beeps. Returns
// after that one key, with ctx.ReportRedraw set by the report (0 unless a
// report was shown on the monitor).
void AppointmentReportMenu(Context& ctx);

// The date-range report. With `report_redraw` kRangeOnly only the range is
// asked for (for the event search) and left in `range`; the result is then
// false when the user left with Esc or F1 (the box area is blanked). In
// the other mode the whole report runs and `report_redraw` becomes -1
// after the monitor variant, 0 after printing or leaving the question.
bool SelectiveDatesReport(Context& ctx, int& report_redraw, DateRange& range);

// The event selection box: clears ctx.KindFlags[1..5], shows the five
// lines from (row, col) and lets the user check them. Enter accepts; Esc
// sets `col` to kFilterCancelled.
void EventFilter(Context& ctx, int row, int& col);

// The event search: the search text, the output choice, the range, then
// the report to the printer or the screen.
void SearchEvents(Context& ctx, int& report_redraw);

}  // namespace pelm
