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

// A table whose rows a walk (Isam::Walk) reads beside each record of the
// table it walks: the table open on `channel`, and of it the row whose
// field `field` ("" for its own record id) holds the record id that the
// row goes with - the walked record's (`of` -1) or the one held in field
// `of_field` of the row of the earlier join at position `of`.
//   The walk gives of the row its record id and the fields `fields`
// (positions in its layout), and, where `copy_from` is a position, tells
// whether the row's fields from there on are still equal to those of the
// walked record: a row that keeps a copy of the record, of the same
// layout from that field on.
struct Join {
  int channel = 0;
  std::string field;
  int of = -1;
  std::string of_field;
  std::vector<int> fields;
  int copy_from = -1;
};

// What a walk gives of one record and of the rows joined to it (the
// joins by their positions). Texts are as the file holds them (as
// Isam::RetrieveStored gives them), valid until the walk moves on.
class Walked {
 public:
  virtual ~Walked() = default;
  virtual RecordId Id() const = 0;
  // The walked record's fields as Retrieve gives them, and as the file
  // holds them: as the walk read them, or, where it did not, read by
  // record id (which makes the record current on the walked channel).
  virtual void Retrieve(Record& out) const = 0;
  virtual void RetrieveStored(Record& out) const = 0;
  // The joined row's record id; 0 when the record has none.
  virtual RecordId JoinedId(int join) const = 0;
  // The field at position `i` of the join's `fields`, of a row it has.
  virtual std::string_view Text(int join, int i) const = 0;
  virtual std::int32_t Integer(int join, int i) const = 0;
  // For a join with a copy: whether the row's copy is equal, as the file
  // holds them, to the walked record's fields; false without a row.
  virtual bool Same(int join) const = 0;
};
using TakeWalked = std::function<void(const Walked& walked)>;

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
