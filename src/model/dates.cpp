// The day-number date model: the leap-year rule, the checking and
// conversion of typed date texts, and the long date text.
#include "model/dates.h"

#include <algorithm>
#include <cctype>

namespace pelm {

const std::array<int, 13> kMonthLengths = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const std::array<const char*, 13> kMonthShortNames = {
    "", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Indexed by the day number mod 7, so Monday comes first. The misspelling
// is what the screens have always shown.
const std::array<const char*, 7> kWeekdayNames = {"Monday", "Tuesday",  "Wedensday", "Thursday",
                                                  "Friday", "Saturday", "Sunday"};
// Sunday first, the column order of the month calendar.
const std::array<const char*, 8> kShortWeekdayNames = {"", "Sun", "Mon", "Tue", "Wed", "Thr", "Fri", "Sat"};

namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2100;

// A part of the text by 0-based position, empty where the text is shorter.
std::string_view Part(std::string_view s, std::size_t pos, std::size_t len = std::string_view::npos) {
  return pos < s.size() ? s.substr(pos, len) : std::string_view();
}

int YearLength(int year) { return IsLeapYear(year) ? 366 : 365; }

// A number as the long date text shows it: a leading blank for a number
// that is not negative.
std::string Spaced(int n) { return (n >= 0 ? " " : "") + std::to_string(n); }

std::string LongText(std::string_view weekday, int month, int day, int year,
                     const platform::Conventions& conventions) {
  // A month outside 1-12 (parts a screen never set) shows as blanks.
  const char* name = month >= 1 && month <= 12 ? kMonthShortNames[month] : "   ";
  return std::string(weekday) + ", " + OrderedDate(name, Spaced(day), Spaced(year), conventions);
}

// The parts of a date text by position: month, day and year in the order
// of the conventions. The year is the last two or four characters in ymd
// (the first ones), else all that follows the fourth character.
struct TextParts {
  std::string_view month, day, year;
};

TextParts SplitDate(std::string_view t, platform::DateOrder order) {
  switch (order) {
    case platform::DateOrder::kDmy:
      return {Part(t, 2, 2), Part(t, 0, 2), Part(t, 4)};
    case platform::DateOrder::kYmd: {
      const std::size_t year = t.size() >= 4 ? t.size() - 4 : 0;
      return {Part(t, year, 2), Part(t, year + 2, 2), t.substr(0, year)};
    }
    case platform::DateOrder::kMdy:
      break;
  }
  return {Part(t, 0, 2), Part(t, 2, 2), Part(t, 4)};
}

}  // namespace

// Capped, so that a long run of digits cannot overflow.
int LeadingDigits(std::string_view part) {
  long v = 0;
  for (char c : part) {
    if (c < '0' || c > '9') break;
    v = std::min(v * 10 + (c - '0'), 1000000L);
  }
  return static_cast<int>(v);
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int MonthLength(int month, int year) {
  if (month < 1 || month > 12) return 0;
  return kMonthLengths[month] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

int FullYear(int two_digits) { return two_digits < 80 ? 2000 + two_digits : 1900 + two_digits; }

bool ParseDate(std::string_view t, const platform::Conventions& conventions) {
  if (t.size() != 6 && t.size() != 8) return false;
  const TextParts parts = SplitDate(t, conventions.date_order);
  // 1. The year, by the length of the text.
  int year;
  if (t.size() == 6) {
    // Every two-digit value names a year, so a part that is not two digits
    // ("A0", "9-") names none.
    const bool digits = parts.year.size() == 2 && std::isdigit(static_cast<unsigned char>(parts.year[0])) &&
                        std::isdigit(static_cast<unsigned char>(parts.year[1]));
    if (!digits) return false;
    year = FullYear(LeadingDigits(parts.year));
  } else {
    year = LeadingDigits(parts.year);
    if (year < kFirstYear || year > kLastYear) return false;
  }
  // 2-4. Month and day, compared as texts, so that "1-" counts as month 1.
  std::string_view month_text = parts.month;
  std::string_view day_text = parts.day;
  if (month_text < "01" || month_text > "12") return false;
  if (day_text < "01") return false;
  // A text such as "0A" lies between "01" and "12" yet has the value 0; a
  // month or day of 0 is no date, so it is refused here as well.
  int month = LeadingDigits(month_text);
  if (month < 1 || month > 12 || LeadingDigits(day_text) < 1) return false;
  switch (month) {
    case 4: case 6: case 9: case 11:
      return day_text <= "30";
    case 2:
      return day_text <= (IsLeapYear(year) ? "29" : "28");
    default:
      return day_text <= "31";
  }
}

DaySerial SerialOf(int year, int month, int day) {
  // The loops are bounded by the calendar's range, so a date that was never
  // checked still gives an answer at once.
  DaySerial d = 0;
  for (int y = kFirstYear; y < std::min(year, kLastYear + 1); ++y) d += YearLength(y);
  for (int m = 1; m < std::min(month, 13); ++m) d += kMonthLengths[m];
  if (month > 2 && IsLeapYear(year)) d += 1;
  return d + day;
}

DateParts DateToParts(std::string_view text, const platform::Conventions& conventions) {
  const TextParts parts = SplitDate(text, conventions.date_order);
  int year = LeadingDigits(parts.year);
  if (text.size() == 6) year = FullYear(year);
  return DateParts{LeadingDigits(parts.day), LeadingDigits(parts.month), year};
}

DaySerial SerialOf(const DateParts& parts) { return SerialOf(parts.year, parts.month, parts.day); }

DaySerial DateToSerial(std::string_view text, const platform::Conventions& conventions) {
  return SerialOf(DateToParts(text, conventions));
}

DateParts DayOfClock(const platform::DateTime& now) {
  if (now.year < kFirstYear) return DateParts{1, 1, kFirstYear};
  if (now.year > kLastYear) return DateParts{31, 12, kLastYear};
  return DateParts{now.day, now.month, now.year};
}

std::string WeekdayName(DaySerial d) { return kWeekdayNames[((d % 7) + 7) % 7]; }

FormattedDate FormatDate(DaySerial serial, const platform::Conventions& conventions) {
  // Day numbers outside the calendar are never made from typed dates; they
  // are shown as the nearest end of it.
  serial = std::clamp(serial, kFirstDay, kLastDay);
  FormattedDate f;
  DaySerial d = serial;
  int year = kFirstYear;
  while (year < kLastYear && YearLength(year) < d) d -= YearLength(year++);
  int month = 1;
  while (month < 12 && MonthLength(month, year) < d) d -= MonthLength(month++, year);
  f.year = year;
  f.month = month;
  f.day = d;
  f.long_text = LongText(WeekdayName(serial), month, d, year, conventions);
  return f;
}

std::string LongDateText(DaySerial d, const DateParts& parts, const platform::Conventions& conventions) {
  // A day number outside the calendar is shown as its nearest end
  // (FormatDate), weekday and all.
  return LongText(WeekdayName(std::clamp(d, kFirstDay, kLastDay)), parts.month, parts.day, parts.year,
                  conventions);
}

std::string OrderedDate(const std::string& month, const std::string& day, const std::string& year,
                        const platform::Conventions& conventions) {
  switch (conventions.date_order) {
    case platform::DateOrder::kDmy: return day + " " + month + " " + year;
    case platform::DateOrder::kYmd: return year + " " + month + " " + day;
    case platform::DateOrder::kMdy: break;
  }
  return month + " " + day + ", " + year;
}

std::string FormatListDate(DaySerial d, const platform::Conventions& conventions) {
  FormattedDate f = FormatDate(d);
  const std::string day = (f.day < 10 ? "  " : " ") + std::to_string(f.day);
  std::string text = OrderedDate(kMonthShortNames[f.month], day, Spaced(f.year), conventions);
  text.resize(14, ' ');
  return text;
}

std::string OrdinalSuffix(int day) {
  if (day >= 11 && day <= 13) return "th";
  switch (day % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

std::string DayWithSuffix(int day) {
  const std::string text = std::to_string(day) + OrdinalSuffix(day);
  return text.size() < 4 ? std::string(4 - text.size(), ' ') + text : text;
}

std::string FullDateText(DaySerial d, const platform::Conventions& conventions) {
  FormattedDate f = FormatDate(d);
  return WeekdayName(d) + ", " +
         OrderedDate(kMonthShortNames[f.month], std::to_string(f.day) + OrdinalSuffix(f.day), Spaced(f.year),
                     conventions);
}

std::string ShortDateText(DaySerial d) {
  FormattedDate f = FormatDate(d);
  return WeekdayName(d) + "," + std::to_string(f.day) + OrdinalSuffix(f.day);
}

}  // namespace pelm
