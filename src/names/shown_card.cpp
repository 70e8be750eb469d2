/*
 * Goes back to the remembered record only when the channel stands elsewhere, then tells whether it
 * stands on a record.
 */
#include "names/shown_card.h"

#include "store/schema.h"

namespace pelm {

bool ReachShownCard(Context& ctx, const CardSessionState& st) {
  constexpr int kNames = store::kNamesChannel;
  if (st.shown == 0) return false;
  if (ctx.isam.CurrentRecordId(kNames) != st.shown) ctx.isam.MoveToRecord(kNames, st.shown);
  return !ctx.isam.AtEnd(kNames) && !ctx.isam.AtBeginning(kNames);
}

}  // namespace pelm
