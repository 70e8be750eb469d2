// The rebuild of a damaged file: its list of tables read from the pages,
// each table made again in a new file from its own definition with every
// row that can be read, the rows of cut-off leaves given back, and the
// indexes made again. Private to the engine's upkeep (see upkeep.h).
#pragma once

#include <string>
#include <vector>

#include "engine/page_reader.h"
#include "engine/upkeep_file.h"

namespace pelm::engine::upkeep {

struct Tally {
  int tables = 0;
  long long rows_kept = 0;
  long long rows_lost = 0;  // rows on readable pages that could not be kept
  int pages_lost = 0;
  bool damaged = true;                // else only foreign objects were found
  std::vector<std::string> left_out;  // schema entries not made again
  std::vector<std::string> foreign;   // objects the engine does not make, left out
  bool schema_damaged = false;        // the list of tables had unreadable parts
  long long homeless = 0;             // rows of cut-off leaves that no table takes
};

// Makes the tables of the damaged or foreign file `name` (read through
// `pages`) again in the empty file `out`, as the engine makes them: each
// table of the engine's from the columns it declares, with every readable
// row, and the indexes the engine makes. Triggers, views, the tables and
// indexes the engine does not make, and columns of kinds it does not keep
// are left out. Checks the result and counts what was kept and lost.
// Throws ProgramError when the file cannot be rebuilt.
void Rebuild(const Connection& out, PageFile& pages, const std::string& name, Tally& tally);

// The line that says what the rebuild kept.
std::string RepairSummary(const std::string& name, const Tally& t);

}  // namespace pelm::engine::upkeep
