// mkmanager: builds the shipped help database Manager.MDB from its
// plain-text sources, writing through the engine so that the result is a
// real engine file with its tables "Messages" and "Group" and their indexes
// "Mess" and "Grouper".
//
//   mkmanager HELP-TEXTS GROUPS OUTPUT
//
// HELP-TEXTS holds one section per help key:
//
//   # a comment
//   [APPT1]
//   Heading of the box
//   up to six further lines of at most 65 characters
//
// GROUPS holds one line per group: the group letter, blanks, and the
// description of at most 25 characters (which may be empty).
//
// Anything wrong in a source - a required key missing, a line too long,
// more than seven lines, a character outside plain ASCII - stops the build
// with the file and line, and no output is written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/isam.h"
#include "platform/error.h"
#include "store/records.h"
#include "store/schema.h"

namespace {

using pelm::store::MessageRecord;

// Every help key the program asks for.
const char* const kRequiredKeys[] = {
    "APPT1", "APPT2", "APPT3", "APPT4", "APPT5", "APPT6", "APPT7", "APPT8", "ROLO1", "ROLO2", "ROLO3",
    "ROLO4", "ROLO5", "ROLO6", "ROLO7", "ROLO8", "ROLO9", "CALC1", "CALD1", "CALM1", "RPTA1", "RPTA2",
};

constexpr std::size_t kDescWidth = 25;

struct SourceError {
  std::string message;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
  throw SourceError{file + ":" + std::to_string(line) + ": " + what};
}

std::vector<std::string> ReadLines(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SourceError{file + ": cannot be read"};
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (unsigned char c : lines[i]) {
      if (c < 32 || c > 126) {
        Fail(file, static_cast<int>(i + 1), "only plain ASCII characters without tabs are allowed");
      }
    }
  }
  return lines;
}

struct HelpText {
  std::vector<std::string> lines;
  int first_line = 0;  // where the section starts, for messages
};

std::map<std::string, HelpText> ReadHelp(const std::string& file) {
  std::vector<std::string> lines = ReadLines(file);
  std::map<std::string, HelpText> texts;
  HelpText* current = nullptr;
  std::string current_key;
  auto finish = [&]() {
    if (current == nullptr) return;
    while (!current->lines.empty() && current->lines.back().empty()) current->lines.pop_back();
    if (current->lines.empty()) Fail(file, current->first_line, "[" + current_key + "] has no text");
    if (current->lines.size() > static_cast<std::size_t>(MessageRecord::kLines)) {
      Fail(file, current->first_line,
           "[" + current_key + "] has " + std::to_string(current->lines.size()) +
               " lines; a help box holds at most " + std::to_string(MessageRecord::kLines));
    }
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    int number = static_cast<int>(i + 1);
    if (!line.empty() && line[0] == '#') continue;
    if (!line.empty() && line[0] == '[') {
      finish();
      if (line.back() != ']' || line.size() < 3) Fail(file, number, "a section starts with [KEY]");
      current_key = line.substr(1, line.size() - 2);
      if (current_key.size() > 5) Fail(file, number, "a help key has at most 5 characters");
      if (texts.count(current_key) != 0) Fail(file, number, "[" + current_key + "] appears twice");
      current = &texts[current_key];
      current->first_line = number;
      continue;
    }
    if (current == nullptr) {
      if (line.empty()) continue;
      Fail(file, number, "text before the first [KEY]");
    }
    if (current->lines.empty() && line.empty()) continue;  // blank lines before the heading
    if (line.size() > static_cast<std::size_t>(MessageRecord::kLineWidth)) {
      Fail(file, number, "the line has " + std::to_string(line.size()) +
                             " characters; a help line holds at most " +
                             std::to_string(MessageRecord::kLineWidth));
    }
    current->lines.push_back(line);
  }
  finish();
  for (const char* key : kRequiredKeys) {
    if (texts.count(key) == 0) throw SourceError{file + ": the help text [" + key + "] is missing"};
  }
  return texts;
}

// Group n has the letter A-Z for n = 1-26 and a-z for n = 27-52.
std::optional<int> GroupNumber(char letter) {
  if (letter >= 'A' && letter <= 'Z') return letter - 'A' + 1;
  if (letter >= 'a' && letter <= 'z') return letter - 'a' + 27;
  return std::nullopt;
}

std::map<int, std::string> ReadGroups(const std::string& file) {
  std::vector<std::string> lines = ReadLines(file);
  std::map<int, std::string> groups;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    int number = static_cast<int>(i + 1);
    if (line.empty() || line[0] == '#') continue;
    std::optional<int> num = GroupNumber(line[0]);
    if (!num || (line.size() > 1 && line[1] != ' ')) {
      Fail(file, number, "a group line starts with its letter A-Z or a-z and a blank");
    }
    if (groups.count(*num) != 0) Fail(file, number, std::string("group ") + line[0] + " appears twice");
    std::size_t start = line.find_first_not_of(' ', 1);
    std::string desc = start == std::string::npos ? "" : line.substr(start);
    if (desc.size() > kDescWidth) {
      Fail(file, number, "the description has " + std::to_string(desc.size()) +
                             " characters; it holds at most " + std::to_string(kDescWidth));
    }
    groups[*num] = desc;
  }
  for (int n = 1; n <= 52; ++n) {
    if (groups.count(n) == 0) {
      char letter = static_cast<char>(n <= 26 ? 'A' + n - 1 : 'a' + n - 27);
      throw SourceError{file + ": group " + std::string(1, letter) + " is missing"};
    }
  }
  return groups;
}

void Write(const std::string& output, const std::map<std::string, HelpText>& texts,
           const std::map<int, std::string>& groups) {
  using namespace pelm;
  engine::Isam isam;
  isam.OpenTable(1, output, "Messages", store::MessageLayout());
  isam.CreateIndex(1, "Mess", {"KEY"});
  for (const auto& [key, text] : texts) {
    store::MessageRecord r;
    r.KEY = key;
    r.KEY.resize(5, ' ');
    for (std::size_t n = 0; n < text.lines.size(); ++n) {
      r.TXT.replace(n * MessageRecord::kLineWidth, text.lines[n].size(), text.lines[n]);
    }
    r.HGT = static_cast<std::int16_t>(text.lines.size());
    store::Insert(isam, 1, r);
  }
  isam.OpenTable(2, output, "Group", store::GroupLayout());
  isam.CreateIndex(2, "Grouper", {"NUM"});
  for (const auto& [num, desc] : groups) {
    store::GroupRecord r;
    r.NUM = static_cast<std::int16_t>(num);
    r.TAG = std::string(1, static_cast<char>(num <= 26 ? 'A' + num - 1 : 'a' + num - 27));
    r.DESC = desc;
    r.DESC.resize(kDescWidth, ' ');
    store::Insert(isam, 2, r);
  }
  isam.CloseAll();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: mkmanager HELP-TEXTS GROUPS OUTPUT\n";
    return 2;
  }
  std::string output = argv[3];
  // The file is built beside the output and renamed when complete, so a
  // failed build never leaves a half-written Manager.MDB behind.
  std::string partial = output + ".part";
  std::error_code ignored;
  try {
    auto texts = ReadHelp(argv[1]);
    auto groups = ReadGroups(argv[2]);
    std::filesystem::remove(partial, ignored);
    std::filesystem::remove(partial + "-journal", ignored);
    Write(partial, texts, groups);
    std::filesystem::rename(partial, output);
  } catch (const SourceError& e) {
    std::cerr << "mkmanager: " << e.message << "\n";
    return 1;
  } catch (const pelm::platform::ProgramError& e) {
    std::filesystem::remove(partial, ignored);
    std::cerr << "mkmanager: " << e.what() << "\n";
    return 1;
  } catch (const std::filesystem::filesystem_error& e) {
    std::cerr << "mkmanager: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
