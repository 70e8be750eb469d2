// The entry texts, the selection and the writers of the appointment
// reports.
#include "reports/appointment_layouts.h"

#include "engine/isam.h"
#include "model/dates.h"
#include "model/entry_rules.h"
#include "model/text.h"
#include "store/schema.h"

namespace pelm {
namespace {

constexpr int kChannel = store::kTimeChannel;

// Columns of the layouts, as leading blanks of a line.
const std::string kAtColumn3 = Blanks(2);   // month headings, day headings, the rule
const std::string kAtColumn6 = Blanks(5);   // day lines, time ranges
const std::string kAtColumn29 = Blanks(28);  // comments
constexpr int kTimeRangeWidth = 20;           // columns 6-25; EVENT starts at 26

std::string MonthName(DaySerial d) { return kMonthShortNames[FormatDate(d).month]; }

// The kept entries of the table in "CalDate" order. Entries come in date
// order first, so starting at the first entry of the range and stopping
// after its last keeps exactly what a walk of the whole table would keep,
// without reading the entries outside the range.
class KeptEntries {
 public:
  KeptEntries(Context& ctx, const EntrySelection& s) : isam_(ctx.isam), s_(s) {}

  bool Next(store::AppointmentRecord& r) {
    for (;;) {
      if (started_) {
        isam_.MoveNext(kChannel);
      } else {
        isam_.SetIndex(kChannel, "CalDate");
        isam_.SeekGreaterOrEqual(kChannel, {engine::Value(s_.range.begin)});
        started_ = true;
      }
      if (isam_.AtEnd(kChannel)) return false;
      store::Retrieve(isam_, kChannel, r);
      if (r.DATE > s_.range.end) return false;
      if (Keeps(s_, r)) return true;
    }
  }

 private:
  engine::Isam& isam_;
  const EntrySelection& s_;
  bool started_ = false;
};

std::string EntryLine(const store::AppointmentRecord& r, TimeStyle style, const platform::Conventions& conventions) {
  return kAtColumn6 + Pad(TimeRange(r, style, conventions), kTimeRangeWidth) + r.EVENT;
}

// The comments that hold anything, each on a line of its own; returns the
// number of lines written.
int WriteComments(ReportStream& out, const store::AppointmentRecord& r) {
  int lines = 0;
  for (const std::string* c : {&r.COMMENT1, &r.COMMENT2}) {
    if (IsBlank(*c)) continue;
    out.WriteLine(kAtColumn29 + *c);
    ++lines;
  }
  return lines;
}

// The block layout shared by the monitor, the continuous printing and the
// search. `lines` is the line counter of the page.
struct BlockWriter {
  BlockWriter(ReportStream& out, const platform::Conventions& conventions, int page_length, int page_end_margin,
              bool search, TimeStyle times)
      : out(out),
        conventions(conventions),
        page_length(page_length),
        page_end_margin(page_end_margin),
        search(search),
        times(times) {}

  ReportStream& out;
  const platform::Conventions& conventions;
  int page_length;
  int page_end_margin;  // the page ends once lines >= page_length - margin
  bool search;          // the search's counting and spacing
  TimeStyle times;

  int lines = 0;
  bool first = true;
  DaySerial previous_day = 0;
  std::string previous_month;

  void Heading(DaySerial d) { out.WriteLine(kAtColumn3 + MonthHeading(d, conventions), LineStyle::kHeading); }
  void Day(DaySerial d) { out.WriteLine(kAtColumn6 + DayLine(d), LineStyle::kDay); }

  // Writes one kept entry; false when the user stopped at a page pause.
  bool Write(const store::AppointmentRecord& r) {
    const std::string month = MonthName(r.DATE);
    if (first) {
      Heading(r.DATE);
      Day(r.DATE);
      lines += search ? 1 : 2;
    } else {
      // Only the month's name is compared: January of the next year runs
      // on under the same heading.
      if (month != previous_month || lines == 0) {
        if (lines >= page_length - 5) EndPage();  // any key goes on here
        out.WriteLine("");
        Heading(r.DATE);
        lines += 2;
      }
      if (r.DATE == previous_day) {
        if (lines == 2) {  // a page or month was just started
          Day(r.DATE);
          lines += 1;
        }
      } else {
        if (!search) {
          out.WriteLine("");
          lines += 1;
        }
        Day(r.DATE);
        lines += 1;
      }
    }
    out.WriteLine(EntryLine(r, times, conventions));
    lines += 1 + WriteComments(out, r);
    if (search) {
      out.WriteLine("");
      lines += 1;
    }
    first = false;
    previous_day = r.DATE;
    previous_month = month;
    if (lines >= page_length - page_end_margin) {
      const bool escape = EndPage();
      if (search && escape) return false;
    }
    return true;
  }

  bool EndPage() {
    lines = 0;
    return out.EndPage();
  }
};

}  // namespace

// --- Texts -------------------------------------------------------------------------

std::string MonthHeading(DaySerial d, const platform::Conventions& conventions) {
  const std::string year = std::to_string(FormatDate(d).year);
  if (conventions.date_order == platform::DateOrder::kYmd) return year + " " + MonthName(d);
  return MonthName(d) + ",  " + year;
}

std::string DayLine(DaySerial d) {
  const int day = FormatDate(d).day;
  return WeekdayName(d) + ", " + std::to_string(day) + OrdinalSuffix(day);
}

std::string DayHeading(DaySerial d, const platform::Conventions& conventions) {
  const FormattedDate f = FormatDate(d);
  return WeekdayName(d) + ", " + OrderedDate(MonthName(d), DayWithSuffix(f.day), " " + std::to_string(f.year), conventions);
}

std::string TimeRange(const store::AppointmentRecord& r, TimeStyle style, const platform::Conventions& conventions) {
  const bool marked = style == TimeStyle::kPrinted ? r.DURATION <= 0 : r.DURATION == 0;
  std::string text;
  if (r.TIME > 0) {
    text = FormatShortTime(r.TIME, marked, conventions);
  } else if (style == TimeStyle::kSearch) {
    text = Blanks(5);
  }
  if (r.DURATION > 0) {
    text += " to " + FormatShortTime(EndValue(r.TIME, r.DURATION), true, conventions);
  } else if (style == TimeStyle::kSearch) {
    text += Blanks(10);
  }
  return text;
}

// --- Selection -----------------------------------------------------------------------

bool KindPasses(const std::array<int, 6>& kinds, const std::string& kind) {
  if (IsBlank(kind)) return kinds[1] == 0;
  const char k = kind[0];
  switch (k) {
    case 'A': return kinds[2] != 0;
    case 'D': return kinds[3] != 0;
    case 'T': return kinds[4] != 0;
    case 'P': return kinds[5] != 0;
    default: return true;
  }
}

bool TextOccurs(const store::AppointmentRecord& r, const std::string& text) {
  const std::string wanted = Upper(text);
  for (const std::string* field : {&r.EVENT, &r.COMMENT1, &r.COMMENT2})
    if (Upper(*field).find(wanted) != std::string::npos) return true;
  return false;
}

bool Keeps(const EntrySelection& s, const store::AppointmentRecord& r) {
  if (r.DATE < s.range.begin || r.DATE > s.range.end) return false;
  if (s.use_kinds && !KindPasses(s.kinds, r.MERIDIAN)) return false;
  if (s.use_text && !TextOccurs(r, s.text)) return false;
  return true;
}

// --- Writers -------------------------------------------------------------------------

void WriteDateRangeBlocks(Context& ctx, ReportStream& out, const EntrySelection& s) {
  BlockWriter w = out.IsScreen() ? BlockWriter(out, ctx.settings, kMonitorPageLength, 3, false, TimeStyle::kMonitor)
                                 : BlockWriter(out, ctx.settings, kPrintedPageLength, 0, false, TimeStyle::kPrinted);
  KeptEntries entries(ctx, s);
  store::AppointmentRecord r;
  while (entries.Next(r)) w.Write(r);
  out.FormFeed();
}

void WritePagePerDay(Context& ctx, ReportStream& out, const EntrySelection& s) {
  KeptEntries entries(ctx, s);
  store::AppointmentRecord r;
  bool any = false;
  DaySerial previous_day = 0;
  int lines = 0;
  while (entries.Next(r)) {
    if (!any || r.DATE != previous_day || lines > kDayPageLines) {
      if (any) out.FormFeed();
      out.WriteLine(kAtColumn3 + DayHeading(r.DATE, ctx.settings));
      out.WriteLine(kAtColumn3 + Repeat(205, 75));
      out.WriteLine("");
      out.WriteLine(EntryLine(r, TimeStyle::kPrinted, ctx.settings));
      lines = 4;
    } else {
      out.WriteLine(EntryLine(r, TimeStyle::kPrinted, ctx.settings));
      lines += 1;
    }
    lines += WriteComments(out, r);
    out.WriteLine("");
    lines += 1;
    any = true;
    previous_day = r.DATE;
  }
  out.FormFeed();
}

bool WriteSearchBlocks(Context& ctx, ReportStream& out, const EntrySelection& s) {
  BlockWriter w(out, ctx.settings, out.IsScreen() ? kSearchScreenPageLength : kPrintedPageLength, 3, true,
                TimeStyle::kSearch);
  KeptEntries entries(ctx, s);
  store::AppointmentRecord r;
  while (entries.Next(r))
    if (!w.Write(r)) return false;
  out.FormFeed();
  return true;
}

}  // namespace pelm
