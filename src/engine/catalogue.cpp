// Looking things up in a program's catalogue of its files.
#include "engine/catalogue.h"

#include "platform/ascii.h"

namespace pelm::engine {
using platform::EqualIgnoringCase;

// The lookups here scan in list order, so the first of two equal names wins. The pointers they
// return lead into the caller's catalogue and last only while its vectors stay unchanged.
const FileDefinition* FindFile(const Catalogue& catalogue, std::string_view path) {
  // Only "/" separates: "data/names.mdb" is looked up as "names.mdb", and a path without a slash
  // is taken whole.
  const std::size_t slash = path.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (const FileDefinition& file : catalogue) {
    if (EqualIgnoringCase(file.name, base)) return &file;
  }
  return nullptr;
}

const TableDefinition* FindTable(const FileDefinition& file, std::string_view table) {
  for (const TableDefinition& t : file.tables) {
    if (EqualIgnoringCase(t.name, table)) return &t;
  }
  return nullptr;
}

const IndexDefinition* FindIndex(const TableDefinition& table, std::string_view index) {
  for (const IndexDefinition& i : table.indexes) {
    if (EqualIgnoringCase(i.name, index)) return &i;
  }
  return nullptr;
}

const FileDefinition* KeptElsewhere(const Catalogue& catalogue, const FileDefinition& own, std::string_view table) {
  // The file's own listing comes first, so a table listed in two files is at home in both.
  if (FindTable(own, table) != nullptr) return nullptr;
  for (const FileDefinition& file : catalogue) {
    if (&file != &own && FindTable(file, table) != nullptr) return &file;
  }
  return nullptr;
}

// nullptr does not tell an unknown file from an unknown table or index.
const IndexDefinition* KnownFile::Index(std::string_view table, std::string_view index) const {
  const TableDefinition* t = file != nullptr ? FindTable(*file, table) : nullptr;
  return t != nullptr ? FindIndex(*t, index) : nullptr;
}

// The catalogue pointer is kept even when no file matches, so callers must test `file` as well.
KnownFile Know(const Catalogue* catalogue, std::string_view path) {
  return KnownFile{catalogue, catalogue != nullptr ? FindFile(*catalogue, path) : nullptr};
}

}  // namespace pelm::engine
