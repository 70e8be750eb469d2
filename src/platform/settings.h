// The user's settings file, read by pelm, pelmutl and the engine's tools
// alike: $XDG_CONFIG_HOME/pelm/pelm.conf (else ~/.config/pelm/pelm.conf),
// plain "key = value" lines; a line whose first character that is not a
// blank is "#" is a comment, and blank lines are passed over. Without the
// file every setting has its default, which is how the program behaves
// without any setting.
//
// The settings change how dates and times are typed and shown, and where
// the files are, never how anything is stored. Each later source wins: the
// file, then the environment (PELM_DIR, PELM_PRINTER, PELM_CHARSET and the
// sync folders' variables), then the command line (--dir and the folder
// options); EnvironmentOr below gives the first two in that order.
//
// A key the file does not know, a value it does not take, and a line that
// is not "key = value" are told as problems, with the line's number, and
// the default is used in their place; the file is never refused as a whole.
// Paths may begin with "~/" for the home directory; a relative path is a
// bad value, since it would mean another folder from every directory pelm
// is started in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelm::platform {

// The order in which a date is typed by position and shown.
enum class DateOrder { kMdy, kDmy, kYmd };
// The first column of the month calendar.
enum class WeekStart { kSunday, kMonday };

// How dates and times are typed and shown: the part of the settings that
// the model's date and time texts and readers take as their parameter.
// The defaults are the program's own conventions.
struct Conventions {
  DateOrder date_order = DateOrder::kMdy;     // date-order = mdy | dmy | ymd
  int clock = 12;                             // clock = 12 | 24
  WeekStart week_start = WeekStart::kSunday;  // week-start = sunday | monday

  bool TwentyFourHour() const { return clock == 24; }
};

// The whole settings of a run, as the program context holds them.
struct Settings : Conventions {
  // The rest are empty when the file does not set them.
  std::string data_dir;         // data-dir: an absolute path
  std::string printer;          // printer: as PELM_PRINTER (a file, or |COMMAND)
  std::string charset;          // charset: as PELM_CHARSET (a name iconv knows)
  std::string calendar_folder;  // calendar-folder, contacts-folder, tasks-folder:
  std::string contacts_folder;  //   absolute paths, as the sync's variables
  std::string tasks_folder;
  // What could not be used, one line each: "FILE: line N: ...".
  std::vector<std::string> problems;
};

// The settings that `text` (a settings file's contents) gives; `file` names
// the file in the problems and `home` is the home directory for "~/".
Settings ParseSettings(std::string_view text, const std::string& file, const std::string& home);

// Where the settings file is: under XDG_CONFIG_HOME when that is an
// absolute path, else under HOME's .config; "" when neither is known.
std::string SettingsFilePath();

// The settings of this run, read from the settings file on the first call
// (a missing file gives the defaults; one that cannot be read is a
// problem of its own).
const Settings& UserSettings();

// The environment's value of `variable` when it is set and not empty,
// else `from_file` (a setting of UserSettings).
std::string EnvironmentOr(const char* variable, const std::string& from_file);

// Tells each of the settings' problems on standard error, one line each,
// after the program's name: "pelm: FILE: line N: ...".
void TellProblems(std::string_view program, const Settings& settings);

// The variables that name the folders of the sync, over the settings
// file's; the command line's folder options win over both.
inline constexpr const char* kCalendarFolderVariable = "PELM_CALENDAR_FOLDER";
inline constexpr const char* kContactsFolderVariable = "PELM_CONTACTS_FOLDER";
inline constexpr const char* kTasksFolderVariable = "PELM_TASKS_FOLDER";

}  // namespace pelm::platform
