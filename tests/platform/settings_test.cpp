/*
 * Parses configuration text held in string literals and compares the resulting Settings field by
 * field, with the exact wording of its problems list. ParseSettings is handed the file name and
 * the home directory as arguments, while EnvironmentOr and SettingsFilePath are checked against
 * environment variables that the tests change through EnvSetting objects. The two halves meet in
 * the sync folder test, where a parsed value becomes the fallback passed to EnvironmentOr.
 */
#include "platform/settings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/env_setting.h"

namespace pelm::platform {
namespace {

using testing::EnvSetting;

TEST(Settings, WithoutAFileEverySettingIsItsDefault) {
  const Settings none = ParseSettings("", "pelm.conf", "/home/ann");
  EXPECT_EQ(none.date_order, DateOrder::kMdy);
  EXPECT_EQ(none.clock, 12);
  EXPECT_EQ(none.week_start, WeekStart::kSunday);
  // With no line for them, the data directory and the printer come back as empty strings and no
  // problem is reported.
  EXPECT_EQ(none.data_dir, "");
  EXPECT_EQ(none.printer, "");
  EXPECT_TRUE(none.problems.empty());
}

TEST(Settings, EachKeyFillsItsSettingAndCommentsAndBlanksArePassedOver) {
  // Between them the lines cover leading blanks, a CR before the line feed, an equals sign without
  // spaces and a value in upper case. If the # after the tab were not taken as a comment, that
  // line would add a problem and the first check would fail.
  const Settings s = ParseSettings(
      "# my settings\n"
      "\n"
      "  date-order = DMY\r\n"
      "clock=24\n"
      "\t# week-start = sunday\n"
      "week-start = monday\n"
      "data-dir = ~/pelm data\n"
      "printer = |lp -d office\n"
      "charset = CP1252\n"
      "calendar-folder = /home/ann/.calendars/personal\n"
      "contacts-folder = ~/.contacts/default\n"
      "tasks-folder = /srv/tasks\n",
      "pelm.conf", "/home/ann");
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(s.problems.empty()) << s.problems.front();
  EXPECT_EQ(s.date_order, DateOrder::kDmy);
  EXPECT_EQ(s.clock, 24);
  EXPECT_EQ(s.week_start, WeekStart::kMonday);
  // The ~ gives way to the home directory passed in, and the blank inside the value survives:
  // ~/pelm data becomes /home/ann/pelm data.
  EXPECT_EQ(s.data_dir, "/home/ann/pelm data");
  EXPECT_EQ(s.printer, "|lp -d office");
  EXPECT_EQ(s.charset, "CP1252");
  EXPECT_EQ(s.calendar_folder, "/home/ann/.calendars/personal");
  EXPECT_EQ(s.contacts_folder, "/home/ann/.contacts/default");
  EXPECT_EQ(s.tasks_folder, "/srv/tasks");
}

// Whatever cannot be used is told with its line and leaves the default (or
// the value an earlier line gave) in place; the rest of the file is used.
TEST(Settings, AProblemIsToldWithItsLineAndTheDefaultStays) {
  const Settings s = ParseSettings(
      "clock = 24\n"
      "colour = blue\n"
      "date-order = dd.mm.yyyy\n"
      "clock = 13\n"
      "data-dir = pelm\n"
      "just some words\n"
      "printer =\n"
      "week-start = monday\n",
      "/home/ann/.config/pelm/pelm.conf", "/home/ann");
  EXPECT_EQ(s.clock, 24);
  EXPECT_EQ(s.date_order, DateOrder::kMdy);
  EXPECT_EQ(s.data_dir, "");
  EXPECT_EQ(s.week_start, WeekStart::kMonday);
  const std::string file = "/home/ann/.config/pelm/pelm.conf: ";
  const std::vector<std::string> told = {
      file + "line 2: unknown key \"colour\"; it is passed over",
      file + "line 3: date-order: \"dd.mm.yyyy\" is not mdy, dmy or ymd; mdy is used",
      file + "line 4: clock: \"13\" is not 12 or 24; 12 is used",
      file + "line 5: data-dir: \"pelm\" is not an absolute path (nor one beginning with ~/); it is passed over",
      file + "line 6: \"just some words\" is not a line of the form key = value; it is passed over",
      file + "line 7: printer: the value is empty; it is passed over",
  };
  EXPECT_EQ(s.problems, told);
}

// A character set iconv does not know would end every export and printout:
// it is told as the file's problem, and UTF-8 is used.
TEST(Settings, ACharsetIconvDoesNotKnowIsABadValue) {
  // The outcome depends on the iconv of the machine running the test, which has to know CP437.
  const Settings s = ParseSettings("charset = CP437\ncharset = NO-SUCH-SET\n", "pelm.conf", "/home/ann");
  EXPECT_EQ(s.charset, "CP437");
  EXPECT_EQ(s.problems, std::vector<std::string>{
                            "pelm.conf: line 2: charset: iconv knows no character set \"NO-SUCH-SET\"; UTF-8 is used"});
}

TEST(Settings, TheSyncFoldersPutTheEnvironmentOverTheFile) {
  const Settings s = ParseSettings("calendar-folder = /srv/cal\ncontacts-folder = /srv/cards\n", "pelm.conf", "/home/ann");
  // Only contacts gets a value here; the checks below need the other two variables to count as not
  // set, whatever the calling shell holds.
  EnvSetting calendar(kCalendarFolderVariable), contacts(kContactsFolderVariable, "/env/cards"),
      tasks(kTasksFolderVariable);
  EXPECT_EQ(EnvironmentOr(kCalendarFolderVariable, s.calendar_folder), "/srv/cal");
  EXPECT_EQ(EnvironmentOr(kContactsFolderVariable, s.contacts_folder), "/env/cards");
  // The file has no tasks-folder line either, so the empty fallback comes back.
  EXPECT_EQ(EnvironmentOr(kTasksFolderVariable, s.tasks_folder), "");
  // Changing the variable between two calls shows that EnvironmentOr looks it up anew rather than
  // keeping its first answer.
  tasks.Set("/env/tasks");
  EXPECT_EQ(EnvironmentOr(kTasksFolderVariable, s.tasks_folder), "/env/tasks");
}

TEST(Settings, TheFileIsFoundUnderTheConfigurationHomeElseTheHomeDirectory) {
  EnvSetting config("XDG_CONFIG_HOME", "/tmp/config"), home("HOME", "/home/ann");
  EXPECT_EQ(SettingsFilePath(), "/tmp/config/pelm/pelm.conf");
  // A relative XDG_CONFIG_HOME is passed over as if it were unset, and HOME decides.
  config.Set("relative/config");
  EXPECT_EQ(SettingsFilePath(), "/home/ann/.config/pelm/pelm.conf");
  config.Set(std::nullopt);
  EXPECT_EQ(SettingsFilePath(), "/home/ann/.config/pelm/pelm.conf");
  // XDG_CONFIG_HOME is still unset from the step above, so no base directory remains and the path
  // is empty.
  home.Set(std::nullopt);
  EXPECT_EQ(SettingsFilePath(), "");
}

TEST(Settings, TheEnvironmentWinsOverTheFile) {
  EnvSetting printer("PELM_PRINTER", "|lpr");
  EXPECT_EQ(EnvironmentOr("PELM_PRINTER", "/dev/usb/lp0"), "|lpr");
  // A variable that is set but empty counts as not set, so the fallback wins.
  printer.Set("");
  EXPECT_EQ(EnvironmentOr("PELM_PRINTER", "/dev/usb/lp0"), "/dev/usb/lp0");
  printer.Set(std::nullopt);
  EXPECT_EQ(EnvironmentOr("PELM_PRINTER", ""), "");
}

}  // namespace
}  // namespace pelm::platform
