// The rebuild of a damaged file: its list of tables read from the pages,
// each table made again in a new file from its own definition with every
// row that can be read, the rows of cut-off leaves given back, the rows
// lost with their pages given back with what the indexes still hold, the
// records that come with the program taken from its installed copy, and
// the indexes made again. Private to the engine's upkeep (see upkeep.h).
#pragma once

#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/page_reader.h"
#include "engine/upkeep_file.h"

namespace pelm::engine::upkeep {

// What the rebuild did with one table of the engine's.
struct TableTally {
  std::string name;
  std::string what;               // the records in words, from the catalogue ("help texts"), or ""
  long long kept = 0;             // records copied whole
  long long partial = 0;          // given back from the indexes alone
  long long lost = 0;             // known to be lost
  bool lost_unknown = false;      // pages of its tree could not be read, and no index tells how many they held
  int pages_lost = 0;             // pages of its tree that could not be read
  std::vector<std::string> partial_fields;  // the fields the partial records kept, in the table's order
  bool replaced = false;          // all its records were taken from the installed copy
  long long filled = 0;           // lost records filled from the installed copy

  // Every record of the table came back whole: none lost, none given back
  // in part, none filled in.
  bool Whole() const { return lost == 0 && !lost_unknown && partial == 0 && filled == 0; }
};

struct Tally {
  std::vector<TableTally> tables;
  int pages_lost = 0;                 // every page that could not be read
  long long unplaced = 0;             // rows of cut-off leaves that more than one table could take
  bool damaged = true;                // else only foreign objects were found
  std::vector<std::string> left_out;  // schema entries not made again
  std::vector<std::string> foreign;   // objects the engine does not make, left out
  bool schema_damaged = false;        // the list of tables had unreadable parts
  long long homeless = 0;             // rows of cut-off leaves that no table takes
  std::string installed_failure;      // why the installed copy could not be used, if it could not

  long long Records() const;
  bool Whole() const;
};

// Makes the tables of the damaged or foreign file `name` (read through
// `pages`) again in the empty file `out`, as the engine makes them: each
// table of the engine's from the columns it declares, with every readable
// row, and the indexes the engine makes. Triggers, views, the tables and
// indexes the engine does not make, those `known` says do not belong in the
// file, and columns of kinds the engine does not keep are left out. A row
// lost with its page that an index still holds comes back with the fields
// the index holds. Of a table the catalogue says comes with the program,
// what was lost is taken from `installed` (the installed copy of the file,
// or ""); an index the catalogue gives a table and the file lost is made
// again. Checks the result and counts what was kept and lost. Throws
// ProgramError when the file cannot be rebuilt.
void Rebuild(const Connection& out, PageFile& pages, const std::string& name, const KnownFile& known,
             const std::string& installed, Tally& tally);

// The line that says what the rebuild kept, ending with `kept_as`, the
// name under which the file as it was is kept ("" for none).
std::string RepairSummary(const std::string& name, const Tally& t, const std::string& kept_as);

}  // namespace pelm::engine::upkeep
