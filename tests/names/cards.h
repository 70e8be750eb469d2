// What the name tests share: cards written straight into table "Names",
// the table read back in an index's order, and a way to stop a screen at
// the key wait where its script runs out.
#pragma once

#include <string>
#include <vector>

#include "model/text.h"
#include "platform/headless_console.h"
#include "shell/context.h"
#include "store/records.h"
#include "store/schema.h"
#include "support/key_script.h"

namespace pelm::testing {

// A card with the fields the tests look at; the rest stay blank.
struct Card {
  std::string name, ext = "", group = " ", work = "", zip = "", state = "";
};

inline store::NameRecord RecordOf(const Card& c) {
  store::NameRecord r;
  r.NAME = Pad(c.name, 35);
  r.EXT = Pad(c.ext, 10);
  r.GROUP = Pad(c.group, 1);
  r.WORK = Pad(c.work, 10);
  r.ZIP = Pad(c.zip, 9);
  r.STATE = Pad(c.state, 2);
  return r;
}

inline void AddCards(Context& ctx, int channel, const std::vector<Card>& cards) {
  for (const Card& c : cards) store::Insert(ctx.isam, channel, RecordOf(c));
}
inline void AddCards(Context& ctx, const std::vector<Card>& cards) {
  AddCards(ctx, store::kNamesChannel, cards);
}

// Every card of the table on `channel` in the order of `index`; selects the
// index and moves the position.
inline std::vector<store::NameRecord> ReadCards(Context& ctx, const std::string& index = "AssocName",
                                                int channel = store::kNamesChannel) {
  std::vector<store::NameRecord> all;
  ctx.isam.SetIndex(channel, index);
  for (ctx.isam.MoveFirst(channel); !ctx.isam.AtEnd(channel); ctx.isam.MoveNext(channel)) {
    store::NameRecord r;
    store::Retrieve(ctx.isam, channel, r);
    all.push_back(r);
  }
  return all;
}

// The names of the cards, trailing blanks removed.
inline std::vector<std::string> NamesOf(const std::vector<store::NameRecord>& cards) {
  std::vector<std::string> names;
  for (const auto& c : cards) names.push_back(RTrim(c.NAME));
  return names;
}

}  // namespace pelm::testing
