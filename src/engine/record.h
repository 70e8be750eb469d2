// What the engine and its callers share: column layouts, the values of a
// record and a record's identity. isam.h says what the engine does with
// them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelm::engine {

// The kinds of field.
//   Text      code page 437 characters of a fixed width: kept in the file as
//             UTF-8 without trailing blanks, given back padded (isam.h).
//   Int16, Int32  signed integers of that width.
//   LongText  a UTF-8 text of any length, kept byte for byte as it is
//             given: never converted between code page 437 and UTF-8, never
//             cut, padded or trimmed, and given back exactly. It compares
//             byte for byte and is never part of an index. For what other
//             programs wrote (a whole vCard with its photo), which the
//             program keeps and gives back but does not show.
enum class Type { Text, Int16, Int32, LongText };

struct Column {
  std::string name;
  Type type = Type::Text;
  int width = 0;  // characters of a text column; ignored for the other kinds
};

using Layout = std::vector<Column>;

// One field of a record, or one key value of a seek: an integer for integer
// columns, a text for text and long text columns.
using Value = std::variant<std::int32_t, std::string>;
// The fields of a record in layout order. Texts come back blank padded to
// their width; texts given to Insert and Update are padded or cut to it.
// Long texts come and go as they are.
using Record = std::vector<Value>;

// The identity of a record in its table, stable for the record's life.
using RecordId = std::int64_t;

// What a search (Isam::Search) asks of each record: whether it takes the
// record, from the texts of the fields it tests.
using TextTest = std::function<bool(const std::vector<std::string_view>& texts)>;
// What it gives each record taken.
using TakeRecord = std::function<void(RecordId id, const Record& record)>;

enum class OpenMode {
  kCreate,     // a missing file or table is created empty
  kMustExist,  // a missing file or table is an error (nothing is created)
  // For reading only, as a command that only reads opens a file, beside
  // the program that writes it: nothing is created, converted or written,
  // and no journal is played back. A missing file or table is an error; a
  // read-only file or directory is no hindrance; a file of the earlier
  // text format, which needs its one-time conversion, is refused in words
  // that say so, and so is one beside a journal of a change that was cut
  // off; every change on the channel fails ("the file is read-only"). How
  // a reader keeps out of a writer's way is said in isam.h.
  kReadOnly,
};

// Told when a change of a file has waited a second for another program
// that reads the file, and once more when that wait is over, the change
// made or failed: the program shows meanwhile that it waits. Both are
// called from inside the wait and must not throw.
class WaitNote {
 public:
  virtual ~WaitNote() = default;
  virtual void WaitingForReaders() noexcept = 0;
  virtual void DoneWaiting() noexcept = 0;
};

// Told while a file of the earlier text format is converted as it is
// opened (isam.h): the file, and how far the work has come (`done` out of
// `total` steps: one a row for its texts and one a row for each index made
// again). It is told at the start (done 0), at each whole per cent, and at
// the end (done equal to total) once the converted file is committed.
using ConversionProgress =
    std::function<void(const std::string& file, std::int64_t done, std::int64_t total)>;

}  // namespace pelm::engine
