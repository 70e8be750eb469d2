/*
 * Turns the text of the settings file into a Settings value and finds that file from the
 * environment. A table describes each key once, with its kind and the field it fills, and
 * ParseSettings looks every line up in it, so a new key of an existing kind needs only a field and
 * a table row. What cannot be used is collected as text in the result instead of being thrown, and
 * TellProblems prints it later. UserSettings reads the file once and keeps the result for the rest
 * of the run.
 */
#include "platform/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/charset.h"

namespace pelm::platform {
namespace {

// The choices as they are read, each a number that its setting's enum
// takes afterwards.
struct Choices {
  // These starting values are what a file without the keys gives, since ParseSettings copies all
  // three over the defaults of Settings; keep the two in step.
  int date_order = 0, clock = 12, week_start = 0;
};

// A key of the file, with the field it fills and how its value is read: a
// choice among words (each giving its field its own number; the first word
// is the default), a path, a character set iconv knows, or a text taken as
// it is. Unknown keys and bad values leave the field as it was (its
// default, or an earlier line's).
struct Key {
  const char* name;
  enum class Kind { kChoice, kPath, kCharset, kText } kind;
  std::vector<std::pair<const char*, int>> words;  // kChoice
  // Points into Choices, not Settings, because one pointer type cannot reach fields of different
  // enum types.
  int Choices::*choice = nullptr;                  // kChoice
  std::string Settings::*text = nullptr;           // kPath, kCharset, kText
};

// Taking off the carriage return lets files with CR LF line ends read the same. Blanks inside the
// text stay, and a text of blanks alone becomes empty.
std::string Trim(std::string_view s) {
  std::size_t begin = 0, end = s.size();
  while (begin < end && (s[begin] == ' ' || s[begin] == '\t' || s[begin] == '\r')) ++begin;
  while (end > begin && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r')) --end;
  return std::string(s.substr(begin, end - begin));
}

// Changes A to Z only, whatever the locale; other bytes, UTF-8 included, pass unchanged.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Built on the first call and never changed, so pointers to its entries stay good. The numbers
// beside the date-order and week-start words must match the order of the enumerators they are cast
// to.
const std::vector<Key>& Keys() {
  static const std::vector<Key> keys = {
      {"date-order", Key::Kind::kChoice, {{"mdy", 0}, {"dmy", 1}, {"ymd", 2}}, &Choices::date_order},
      {"clock", Key::Kind::kChoice, {{"12", 12}, {"24", 24}}, &Choices::clock},
      {"week-start", Key::Kind::kChoice, {{"sunday", 0}, {"monday", 1}}, &Choices::week_start},
      {"data-dir", Key::Kind::kPath, {}, nullptr, &Settings::data_dir},
      {"printer", Key::Kind::kText, {}, nullptr, &Settings::printer},
      {"charset", Key::Kind::kCharset, {}, nullptr, &Settings::charset},
      {"calendar-folder", Key::Kind::kPath, {}, nullptr, &Settings::calendar_folder},
      {"contacts-folder", Key::Kind::kPath, {}, nullptr, &Settings::contacts_folder},
      {"tasks-folder", Key::Kind::kPath, {}, nullptr, &Settings::tasks_folder},
  };
  return keys;
}

// "~/" and the home directory; a path that is neither absolute nor under
// the home directory gives "".
std::string ExpandPath(const std::string& value, const std::string& home) {
  // With home "/home/u", "~/cal" gives "/home/u" + "/cal". Without a known home the result is
  // empty, which the caller reports as a bad path; "~name/cal" is refused too, as it does not
  // begin with "/".
  if (value.rfind("~/", 0) == 0) return home.empty() ? "" : home + value.substr(1);
  if (value == "~") return home;
  return value.empty() || value[0] != '/' ? "" : value;
}

// For the messages: three words give "mdy, dmy or ymd", two give "12 or 24".
std::string Words(const Key& key) {
  std::string text;
  for (std::size_t i = 0; i < key.words.size(); ++i) {
    if (i > 0) text += i + 1 == key.words.size() ? " or " : ", ";
    text += key.words[i].first;
  }
  return text;
}

}  // namespace

Settings ParseSettings(std::string_view text, const std::string& file, const std::string& home) {
  Settings settings;
  Choices choices;
  int number = 0;
  std::size_t at = 0;
  // Holds `number` by reference, so each message carries the line being read at that moment.
  auto problem = [&](const std::string& what) {
    settings.problems.push_back(file + ": line " + std::to_string(number) + ": " + what);
  };
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string line = Trim(text.substr(at, end - at));
    // Steps over the newline. After a last line without one, this lies past the end of the text
    // and the loop stops.
    at = end + 1;
    ++number;
    // Blank and comment lines are counted before they are skipped, so line numbers match an
    // editor's. A "#" further along a line is part of the value.
    if (line.empty() || line[0] == '#') continue;
    // Splits at the first "=", so a value may hold more of them: "printer = |lp -o a=b" gives the
    // value "|lp -o a=b".
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      problem("\"" + line + "\" is not a line of the form key = value; it is passed over");
      continue;
    }
    const std::string name = Lower(Trim(line.substr(0, equals)));
    const std::string value = Trim(line.substr(equals + 1));
    const Key* key = nullptr;
    for (const Key& k : Keys()) {
      if (name == k.name) key = &k;
    }
    if (key == nullptr) {
      problem("unknown key \"" + name + "\"; it is passed over");
      continue;
    }
    switch (key->kind) {
      case Key::Kind::kChoice: {
        bool found = false;
        for (const auto& [word, set] : key->words) {
          // The words in the table are in lower case, so "Monday" and "MONDAY" both match.
          if (Lower(value) == word) {
            choices.*(key->choice) = set;
            found = true;
          }
        }
        if (!found) {
          problem(name + ": \"" + value + "\" is not " + Words(*key) + "; " + key->words.front().first +
                  " is used");
        }
        break;
      }
      case Key::Kind::kPath: {
        const std::string path = ExpandPath(value, home);
        if (path.empty()) {
          problem(name + ": \"" + value + "\" is not an absolute path (nor one beginning with ~/); it is passed over");
        } else {
          settings.*(key->text) = path;
        }
        break;
      }
      case Key::Kind::kCharset:
        if (value.empty()) {
          problem(name + ": the value is empty; it is passed over");
        } else if (!KnownCharset(value)) {
          problem(name + ": iconv knows no character set \"" + value + "\"; UTF-8 is used");
        } else {
          settings.*(key->text) = value;
        }
        break;
      case Key::Kind::kText:
        if (value.empty()) {
          problem(name + ": the value is empty; it is passed over");
        } else {
          // A relative name is kept as typed, unlike in a path setting. "~/out.prn" is expanded
          // here, but a value beginning with "|" is not touched, and a "~/" inside it is left to
          // the shell.
          settings.*(key->text) = value.rfind("~/", 0) == 0 && !home.empty() ? home + value.substr(1) : value;
        }
        break;
    }
  }
  // The casts are sound because only numbers from the table, or the starting zeros, can be in
  // these fields.
  settings.date_order = static_cast<DateOrder>(choices.date_order);
  settings.clock = choices.clock;
  settings.week_start = static_cast<WeekStart>(choices.week_start);
  return settings;
}

std::string SettingsFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative or empty XDG_CONFIG_HOME is passed over and HOME is tried next.
  if (config != nullptr && config[0] == '/') return std::string(config) + "/pelm/pelm.conf";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/pelm/pelm.conf";
  return "";
}

const Settings& UserSettings() {
  // Runs once, on the first call; later changes to the file or to HOME are not seen.
  static const Settings settings = [] {
    const std::string path = SettingsFilePath();
    if (path.empty()) return Settings{};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      Settings none;
      // Having no settings file is ordinary and stays silent; other causes, such as a denied
      // permission, are told.
      if (errno != ENOENT) none.problems.push_back(path + ": the file cannot be read (" + std::strerror(errno) + ")");
      return none;
    }
    std::ostringstream text;
    // An empty file puts this stream in a failed state, but its text is then simply empty and the
    // defaults result.
    text << in.rdbuf();
    const char* home = std::getenv("HOME");
    // HOME may be unset when the file was found through XDG_CONFIG_HOME, and a std::string must
    // not be made from a null pointer.
    return ParseSettings(text.str(), path, home != nullptr ? home : "");
  }();
  return settings;
}

std::string EnvironmentOr(const char* variable, const std::string& from_file) {
  const char* value = std::getenv(variable);
  // An empty variable counts as unset, so PELM_PRINTER= does not switch off the file's printer.
  return value != nullptr && *value != '\0' ? std::string(value) : from_file;
}

void TellProblems(std::string_view program, const Settings& settings) {
  for (const std::string& problem : settings.problems) {
    // The length is passed along because a string_view need not end in a null character.
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), problem.c_str());
  }
}

}  // namespace pelm::platform
