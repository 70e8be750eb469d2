// The file an import reads, line by line, and what it holds.
#pragma once

#include <filesystem>
#include <istream>
#include <memory>
#include <string>

namespace pelm::exchange {

// A file read from its start once for each pass of an import. A file that
// is not an ordinary file (a pipe, a terminal) is read into memory once,
// so that the second pass sees what the first did.
class InputFile {
 public:
  // Throws platform::ProgramError naming the file when it cannot be read.
  explicit InputFile(const std::filesystem::path& path);
  std::unique_ptr<std::istream> Open() const;

 private:
  std::filesystem::path path_;
  bool in_memory_ = false;
  std::string bytes_;
};

// The lines of a stream, numbered from 1, without their line ends (carriage
// return and line feed, or a line feed alone); a UTF-8 byte order mark
// before the first line is dropped.
class LineReader {
 public:
  explicit LineReader(std::istream& in) : in_(in) {}
  bool Next(std::string& line);
  int number() const { return number_; }

 private:
  std::istream& in_;
  int number_ = 0;
};

enum class Format { kNeither, kCalendar, kCards };

// What the file holds, told by its first line that is not blank:
// "BEGIN:VCALENDAR" or "BEGIN:VCARD" (letter case aside). For kNeither,
// `line` is the number of that line (0 for an empty file) and `text` the
// line itself.
Format DetectFormat(std::istream& in, int& line, std::string& text);

// The line's name part in capitals: up to its first ";" or ":"
// ("DTSTART;TZID=Europe/Berlin:2026..." gives "DTSTART"), a group prefix
// ("item1.TEL") removed.
std::string PropertyName(std::string_view line);
// The text after the first ":" outside double quotes; "" without one.
std::string PropertyValue(std::string_view line);
// Whether the line has a ":" outside double quotes.
bool HasValue(std::string_view line);

}  // namespace pelm::exchange
