// The file an import reads, line by line, and what it holds.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <utility>

namespace pelm::exchange {

// A file read from its start once for each pass of an import. An ordinary
// file is read from the disk at each pass; any other (a pipe, a FIFO,
// /dev/stdin, a device) is read into memory once, so that the second pass
// sees what the first did - at most kMostInMemory bytes of it, since such
// an input may never end (/dev/zero, a pipe fed by `yes`).
inline constexpr std::size_t kMostInMemory = std::size_t{256} << 20;  // 256 MiB

class InputFile {
 public:
  // Throws platform::ProgramError naming the file when it cannot be read
  // or, not being an ordinary file, holds more than kMostInMemory bytes.
  explicit InputFile(const std::filesystem::path& path);
  // A file read already: its bytes, named `path`.
  InputFile(std::filesystem::path path, std::string bytes)
      : path_(std::move(path)), in_memory_(true), bytes_(std::move(bytes)) {}
  std::unique_ptr<std::istream> Open() const;

 private:
  std::filesystem::path path_;
  bool in_memory_ = false;
  std::string bytes_;
};

// The lines of a stream, numbered from 1, without their line ends. A line
// ends in a line feed, a carriage return and line feed, two carriage
// returns and a line feed (as iPhones export), or a carriage return alone
// (as old Macintosh programs wrote); a UTF-8 byte order mark before the
// first line is dropped.
class LineReader {
 public:
  explicit LineReader(std::istream& in) : in_(in) {}
  bool Next(std::string& line);
  int number() const { return number_; }

 private:
  std::istream& in_;
  int number_ = 0;
  // What the stream gave up to its last line feed, when it held lone
  // carriage returns: the lines after the one handed out, from `rest_at_`.
  std::string rest_;
  std::size_t rest_at_ = std::string::npos;
};

// Called by an import once the file is known to be sound, before the
// import first touches the database: the caller opens the database there,
// so that a file that is refused makes no data file. Throws
// platform::ProgramError when the database cannot be opened.
using DatabaseOpener = std::function<void()>;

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
