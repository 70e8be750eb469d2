// The day-number date model: the leap-year rule, the checking and
// conversion of typed date texts, and the long date text.
#include "model/dates.h"

#include <algorithm>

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

std::string LongText(std::string_view weekday, int month, int day, int year) {
  // A month outside 1-12 (parts a screen never set) shows as blanks.
  const char* name = month >= 1 && month <= 12 ? kMonthShortNames[month] : "   ";
  return std::string(weekday) + ", " + name + " " + Spaced(day) + ", " + Spaced(year);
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

bool ParseDate(std::string_view t) {
  // 1. The year, by the length of the text.
  int year;
  if (t.size() == 6) {
    int v = LeadingDigits(Part(t, 4));
    if (v < 80) return false;
    year = v + 1900;
  } else if (t.size() == 8) {
    year = LeadingDigits(Part(t, 4));
    if (year < kFirstYear || year > kLastYear) return false;
  } else {
    return false;
  }
  // 2-4. Month and day, compared as texts, so that "1-" counts as month 1.
  std::string_view month_text = Part(t, 0, 2);
  std::string_view day_text = Part(t, 2, 2);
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

DateParts DateToParts(std::string_view text) {
  int month = LeadingDigits(Part(text, 0, 2));
  int day = LeadingDigits(Part(text, 2, 2));
  int year = LeadingDigits(Part(text, 4));
  if (text.size() == 6) year += 1900;
  return DateParts{day, month, year};
}

DaySerial SerialOf(const DateParts& parts) { return SerialOf(parts.year, parts.month, parts.day); }

DaySerial DateToSerial(std::string_view text) { return SerialOf(DateToParts(text)); }

DateParts DayOfClock(const platform::DateTime& now) {
  if (now.year < kFirstYear) return DateParts{1, 1, kFirstYear};
  if (now.year > kLastYear) return DateParts{31, 12, kLastYear};
  return DateParts{now.day, now.month, now.year};
}

std::string WeekdayName(DaySerial d) { return kWeekdayNames[((d % 7) + 7) % 7]; }

FormattedDate FormatDate(DaySerial serial) {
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
  f.long_text = LongText(WeekdayName(serial), month, d, year);
  return f;
}

std::string LongDateText(DaySerial d, const DateParts& parts) {
  // A day number outside the calendar is shown as its nearest end
  // (FormatDate), weekday and all.
  return LongText(WeekdayName(std::clamp(d, kFirstDay, kLastDay)), parts.month, parts.day, parts.year);
}

std::string FormatListDate(DaySerial d) {
  FormattedDate f = FormatDate(d);
  return std::string(kMonthShortNames[f.month]) + (f.day < 10 ? "  " : " ") + " " +
         std::to_string(f.day) + ",  " + std::to_string(f.year);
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

std::string FullDateText(DaySerial d) {
  FormattedDate f = FormatDate(d);
  return WeekdayName(d) + ", " + kMonthShortNames[f.month] + " " + std::to_string(f.day) +
         OrdinalSuffix(f.day) + ",  " + std::to_string(f.year);
}

std::string ShortDateText(DaySerial d) {
  FormattedDate f = FormatDate(d);
  return WeekdayName(d) + "," + std::to_string(f.day) + OrdinalSuffix(f.day);
}

}  // namespace pelm
