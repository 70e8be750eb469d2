// Writes Calendar.MDB and Names.MDB of this folder with the records of
// records.h, through the engine as it was before texts were kept as UTF-8
// (commit 67fd39e): code page 437 bytes padded with blanks, no format mark.
// It is not part of the build (that engine is gone); it was built once
// against that commit's libraries:
//
//   g++ -std=c++20 -I<old>/src -Itests/store make_files.cpp <old libs> -lsqlite3
//   cd <empty dir with Manager.MDB> && ./make_files
#include <cstdio>

#include "earlier_format/records.h"
#include "engine/isam.h"
#include "store/schema.h"

int main() {
  using namespace pelm;
  engine::Isam isam;
  store::GroupTable groups{};
  if (!store::OpenDatabase(isam, groups)) {
    std::fprintf(stderr, "Manager.MDB is missing\n");
    return 1;
  }
  for (const earlier_format::Card& c : earlier_format::Cards())
    store::Insert(isam, store::kNamesChannel, earlier_format::CardRecord(c));
  for (const earlier_format::Entry& e : earlier_format::Entries())
    store::Insert(isam, store::kTimeChannel, earlier_format::EntryRecord(e));
  isam.CloseAll();
  return 0;
}
