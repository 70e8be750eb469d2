/*
 * Gives an import its input as a fresh stream for each pass, and cuts streams into lines and lines
 * into property names and values. The InputFile constructor settles whether later passes read the
 * disk or a copy in memory, and Open follows that choice. LineReader keeps only a reference to its
 * stream, which must outlive it. DetectFormat uses up the start of the stream it is given, so the
 * import itself needs another one from Open.
 */
#include "formats/input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "model/text.h"
#include "platform/error.h"

namespace pelm::exchange {
namespace {

// Quoted parameter values may hold colons: in X;P="a:b":c the second colon is the one found. A
// quote left open hides all colons after it.
std::size_t ValueColon(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return i;
  }
  return std::string_view::npos;
}

}  // namespace

InputFile::InputFile(const std::filesystem::path& path) : path_(path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    throw platform::ProgramError(path.string(), errno == ENOENT ? "the file does not exist"
                                                                : std::string("the file cannot be read (") +
                                                                      std::strerror(errno) + ")");
  }
  if (S_ISDIR(st.st_mode)) throw platform::ProgramError(path.string(), "the name belongs to a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw platform::ProgramError(path.string(), "the file cannot be read");
  // An ordinary file was opened only to report a failure early; its bytes are not kept.
  if (S_ISREG(st.st_mode)) return;
  in_memory_ = true;
  char chunk[1 << 16];
  for (std::streamsize got; (got = in.rdbuf()->sgetn(chunk, sizeof chunk)) > 0;) {
    // Tested before appending, so the buffer never grows past the limit; an input of exactly that
    // size is still taken.
    if (bytes_.size() + static_cast<std::size_t>(got) > kMostInMemory) {
      throw platform::ProgramError(path.string(), "the input is no ordinary file and holds more than " +
                                                      std::to_string(kMostInMemory >> 20) +
                                                      " MiB, the most pelm takes from a pipe or a device; "
                                                      "save it to a file and import that");
    }
    bytes_.append(chunk, static_cast<std::size_t>(got));
  }
}

std::unique_ptr<std::istream> InputFile::Open() const {
  if (in_memory_) return std::make_unique<std::istringstream>(bytes_);
  auto in = std::make_unique<std::ifstream>(path_, std::ios::binary);
  if (!*in) throw platform::ProgramError(path_.string(), "the file cannot be read");
  return in;
}

bool LineReader::Next(std::string& line) {
  // The lines left over from the last getline come before anything new from the stream. For
  // "A\rB\rC\n" the first call returns A and keeps "B\rC"; the next two return B and C, and the
  // last sets `rest_at_` back to npos.
  if (rest_at_ != std::string::npos) {
    // The next line that a lone carriage return ended.
    const std::size_t cr = rest_.find('\r', rest_at_);
    line.assign(rest_, rest_at_, cr == std::string::npos ? std::string::npos : cr - rest_at_);
    rest_at_ = cr == std::string::npos ? std::string::npos : cr + 1;
    ++number_;
    return true;
  }
  if (!std::getline(in_, line)) {
    // getline fails alike at the end and on a read error; without this test a file cut short by an
    // error would pass as complete.
    if (in_.bad()) throw platform::ProgramError("", "the file could not be read to its end");
    return false;
  }
  // CR LF and CR CR LF end one line; a carriage return left inside ends a
  // line of its own.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // At most two are dropped here. A third would count as a lone carriage return and add an empty
  // line.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (const std::size_t cr = line.find('\r'); cr != std::string::npos) {
    // Saved before the erase below removes it from `line`.
    rest_.assign(line, cr + 1, std::string::npos);
    rest_at_ = 0;
    line.erase(cr);
  }
  // The count goes up for every line, but the mark is looked for only on the first.
  if (++number_ == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  return true;
}

Format DetectFormat(std::istream& in, int& line, std::string& text) {
  LineReader lines(in);
  line = 0;
  text.clear();
  while (lines.Next(text)) {
    if (IsBlank(text)) continue;
    line = lines.number();
    const std::string first = Upper(RTrim(LTrim(text)));
    if (first == "BEGIN:VCALENDAR") return Format::kCalendar;
    if (first == "BEGIN:VCARD") return Format::kCards;
    return Format::kNeither;
  }
  // Only blank lines were read: `text` still holds the last of them, and `line` is still 0.
  text.clear();
  return Format::kNeither;
}

std::string PropertyName(std::string_view line) {
  std::size_t end = line.find_first_of(";:");
  std::string_view name = line.substr(0, end);
  // Looked for in the name alone, so that a dot in a parameter or value removes nothing:
  // "item1.TEL;TYPE=home:5.5" gives "TEL".
  const std::size_t dot = name.find('.');
  if (dot != std::string_view::npos) name.remove_prefix(dot + 1);
  return Upper(RTrim(LTrim(name)));
}

std::string PropertyValue(std::string_view line) {
  const std::size_t colon = ValueColon(line);
  // Later colons belong to the value, which is neither trimmed nor unescaped: "UID:a:b" gives
  // "a:b".
  return colon == std::string_view::npos ? std::string() : std::string(line.substr(colon + 1));
}

// Tells "X:" from "X", for both of which PropertyValue returns "".
bool HasValue(std::string_view line) { return ValueColon(line) != std::string_view::npos; }

}  // namespace pelm::exchange
