// The day-number date model: dates as day numbers from 1 January 1980
// (day 1, a Tuesday) to 31 December 2100 (day 44195), the texts in which
// the user types them, and the long date text. Pure rules: the screens
// that read and show dates are in dates/date_fields.h.
//
// The user's conventions (platform::Conventions, from the settings file)
// are a parameter of every reader and text here: the order in which a
// date's fields are typed and shown. Their default is the program's own
// order, month, day, year.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/settings.h"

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

// The year a two-digit year stands for: 80-99 are 1980-1999, 00-79 are
// 2000-2079, so that every two-digit year names a year of the calendar.
int FullYear(int two_digits);

// True when the text is a valid date text, read by position in the order
// of the conventions: mmddyy or mmddyyyy (ddmmyy, ddmmyyyy for dmy; yymmdd,
// yyyymmdd for ymd), each part read as the number up to its first
// non-digit; a two-digit year is two digits, read as FullYear reads them,
// a four-digit year 1980-2100.
bool ParseDate(std::string_view text, const platform::Conventions& conventions = {});
// The day, month and year of a text that ParseDate accepted.
DateParts DateToParts(std::string_view text, const platform::Conventions& conventions = {});
// The day number of a text that ParseDate accepted.
DaySerial DateToSerial(std::string_view text, const platform::Conventions& conventions = {});
// The day number of a calendar date (no check; the date must be valid).
DaySerial SerialOf(int year, int month, int day);
DaySerial SerialOf(const DateParts& parts);

// The date of a clock's day, a clock outside 1980-2100 taken as the
// nearest end of the calendar.
DateParts DayOfClock(const platform::DateTime& now);

struct FormattedDate {
  int year = 0, month = 0, day = 0;
  std::string long_text;  // "Tuesday, Jan  1,  1980" (LongDateText)
};
// Year, month, day and the long date text of a day number (clamped to
// 1..44195).
FormattedDate FormatDate(DaySerial d, const platform::Conventions& conventions = {});
// The weekday name of a day number ("Wedensday" for a Wednesday).
std::string WeekdayName(DaySerial d);
// The long date text of the weekday of `d` (clamped to 1..44195, as
// FormatDate clamps the date) and the day, month and year of `parts`: a
// month outside 1-12 shows as blanks. The day and the year each keep
// their leading blank in every order: "Tuesday, Jan  1,  1980" (mdy),
// "Tuesday,  1 Jan  1980" (dmy), "Tuesday,  1980 Jan  1" (ymd).
std::string LongDateText(DaySerial d, const DateParts& parts, const platform::Conventions& conventions = {});
// Always 14 characters, the day right-aligned in three: "Dec   5,  2026",
// "Dec  21,  2026" (mdy); "  5 Dec  2026 " (dmy), " 2026 Dec   5 " (ymd).
std::string FormatListDate(DaySerial d, const platform::Conventions& conventions = {});
// "st", "nd", "rd" or "th" for a day of the month (11, 12 and 13 take "th").
std::string OrdinalSuffix(int day);
// The day with its suffix, right-aligned in four characters: " 1st", "21st".
std::string DayWithSuffix(int day);
// "Monday, Dec 21st,  2026": weekday, month short name, day with its suffix
// and the year (printed with its leading blank after ", "); "Monday, 21st
// Dec  2026" (dmy), "Monday,  2026 Dec 21st" (ymd).
std::string FullDateText(DaySerial d, const platform::Conventions& conventions = {});
// A month, a day and a year, each a field as the caller made it (with its
// blanks), in the order of the conventions: "M D, Y" (mdy: the comma after
// the day), "D M Y" (dmy) or "Y M D" (ymd). Every date text that shows a
// month is put together here, so that its fields keep their widths in
// every order.
std::string OrderedDate(const std::string& month, const std::string& day, const std::string& year,
                        const platform::Conventions& conventions);
// "Wedensday,23rd": weekday and day with its suffix, no blank between.
std::string ShortDateText(DaySerial d);

}  // namespace pelm
