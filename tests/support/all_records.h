// Every record of a table, for a test to look at.
#pragma once

#include <vector>

#include "engine/isam.h"
#include "store/schema.h"

namespace pelm::testing {

// The records of the table on `channel` in record-id order; `index` is
// selected afterwards.
template <class R>
std::vector<R> AllRecords(engine::Isam& isam, int channel, const char* index) {
  std::vector<R> all;
  isam.SetIndex(channel, "");
  for (isam.MoveFirst(channel); !isam.AtEnd(channel); isam.MoveNext(channel)) {
    R r;
    store::Retrieve(isam, channel, r);
    all.push_back(r);
  }
  isam.SetIndex(channel, index);
  return all;
}

}  // namespace pelm::testing
