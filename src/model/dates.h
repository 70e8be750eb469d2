// The day-number date model: dates as day numbers from 1 January 1980
// (day 1, a Tuesday) to 31 December 2100 (day 44195), the texts in which
// the user types them, and the long date text. Pure rules: the screens
// that read and show dates are in dates/date_fields.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace pelm {

using DaySerial = std::int32_t;
inline constexpr DaySerial kFirstDay = 1;      // 1 January 1980
inline constexpr DaySerial kLastDay = 44195;   // 31 December 2100

// Fixed tables (index 0 unused where the table starts at 1).
extern const std::array<int, 13> kMonthLengths;                 // 1-12
extern const std::array<const char*, 13> kMonthShortNames;      // 1-12: "Jan" ...
extern const std::array<const char*, 7> kWeekdayNames;          // 0-6: "Monday" ... (d mod 7)
extern const std::array<const char*, 8> kShortWeekdayNames;     // 1-7: "Sun" ... "Sat"

bool IsLeapYear(int year);
// Days in the month, February of a leap year counted as 29.
int MonthLength(int month, int year);

// The number formed by the leading digits of a part of a date text; 0 when
// the part is empty or does not begin with a digit.
int LeadingDigits(std::string_view part);

// Day, month and year of a date text.
struct DateParts {
  int day = 0, month = 0, year = 0;
};

// True when the text is a valid date text: mmddyy (years 80-99) or mmddyyyy
// (1980-2100), each part read as the number up to its first non-digit.
bool ParseDate(std::string_view text);
// The day, month and year of a text that ParseDate accepted.
DateParts DateToParts(std::string_view text);
// The day number of a text that ParseDate accepted.
DaySerial DateToSerial(std::string_view text);
// The day number of a calendar date (no check; the date must be valid).
DaySerial SerialOf(int year, int month, int day);
DaySerial SerialOf(const DateParts& parts);

// The date of a clock's day, a clock outside 1980-2100 taken as the
// nearest end of the calendar.
DateParts DayOfClock(const platform::DateTime& now);

struct FormattedDate {
  int year = 0, month = 0, day = 0;
  std::string long_text;  // "Tuesday, Jan  1,  1980"
};
// Year, month, day and the long date text of a day number (clamped to
// 1..44195).
FormattedDate FormatDate(DaySerial d);
// The weekday name of a day number ("Wedensday" for a Wednesday).
std::string WeekdayName(DaySerial d);
// The long date text of the weekday of `d` (clamped to 1..44195, as
// FormatDate clamps the date) and the day, month and year of `parts`: a
// month outside 1-12 shows as blanks.
std::string LongDateText(DaySerial d, const DateParts& parts);
// "Dec   5,  2026", "Dec  21,  2026" (always 14 characters).
std::string FormatListDate(DaySerial d);
// "st", "nd", "rd" or "th" for a day of the month (11, 12 and 13 take "th").
std::string OrdinalSuffix(int day);
// "Monday, Dec 21st,  2026": weekday, month short name, day with its suffix
// and the year (printed with its leading blank after ", ").
std::string FullDateText(DaySerial d);
// "Wedensday,23rd": weekday and day with its suffix, no blank between.
std::string ShortDateText(DaySerial d);

}  // namespace pelm
