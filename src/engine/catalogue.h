// What a program tells the engine of its own files: for each file, the
// tables the program keeps there, with their layouts and indexes. The
// engine judges a file's schema by it (schema_check.h) - an index of a
// known name must have its known fields, and a table the program keeps in
// another of its files does not belong here - and the repair makes a
// damaged file whole by it (upkeep.h): a lost index of a known table is
// made again, and records that come with the program are taken from the
// installed copy of the file. A file the catalogue does not name is judged
// by the engine's general rules alone, and so is a table of a known file
// that the catalogue does not list (a table a later part of the program
// adds is its own all the same).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/record.h"

namespace pelm::engine {

struct IndexDefinition {
  std::string name;                  // as the program names it ("Alpha")
  std::vector<std::string> columns;  // the fields, in key order
};

struct TableDefinition {
  // Records that come with the program, in the installed copy of the file.
  enum class Supplied {
    kNo,     // the user's own records
    kWhole,  // the program's own: unless every one came back whole, all are taken from the installed copy
    kByKey,  // the user may change them: those lost are filled from the installed copy, by `key`
  };
  std::string name;
  Layout layout;
  std::vector<IndexDefinition> indexes;
  Supplied supplied = Supplied::kNo;
  std::string key;   // for kByKey: the field that tells the records apart
  std::string what;  // the records in words, for the repair's report ("help texts")
  // Fields that a record given back from its indexes alone takes from
  // another of its fields, not blank or 0: {field, from}.
  std::vector<std::pair<std::string, std::string>> lost_as;
};

struct FileDefinition {
  std::string name;  // "Names.MDB"; files are found by it without regard to letter case
  std::vector<TableDefinition> tables;
};

using Catalogue = std::vector<FileDefinition>;

// The definition of the file `path` (the last part of the path, compared
// without regard to letter case), or nullptr.
const FileDefinition* FindFile(const Catalogue& catalogue, std::string_view path);
// A table or index of that name, without regard to letter case, or nullptr.
const TableDefinition* FindTable(const FileDefinition& file, std::string_view table);
const IndexDefinition* FindIndex(const TableDefinition& table, std::string_view index);
// The file that keeps `table` when `own` does not: another file of the
// catalogue. nullptr when `own` keeps it, or no file does.
const FileDefinition* KeptElsewhere(const Catalogue& catalogue, const FileDefinition& own, std::string_view table);

// What a catalogue says of one file: its definition (nullptr for a file
// the catalogue does not name, or without a catalogue) and the catalogue.
struct KnownFile {
  const Catalogue* catalogue = nullptr;
  const FileDefinition* file = nullptr;
  // The table `table` is kept in another of the program's files, not here.
  const FileDefinition* Elsewhere(std::string_view table) const {
    return catalogue != nullptr && file != nullptr ? KeptElsewhere(*catalogue, *file, table) : nullptr;
  }
  // The program's definition of index `index` of `table`, or nullptr.
  const IndexDefinition* Index(std::string_view table, std::string_view index) const;
};
KnownFile Know(const Catalogue* catalogue, std::string_view path);

}  // namespace pelm::engine
