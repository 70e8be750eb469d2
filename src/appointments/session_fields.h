// What the session's forms share: reading one field with help, and
// showing the values of an entry. Private to the session.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "appointments/form.h"
#include "shell/context.h"
#include "store/records.h"

namespace pelm::session {

// Reads field `f` starting from `initial`. ALT+H shows help `help_key`;
// every key that `ends` refuses rings the bell; either way the field is
// read again, with the text typed so far where the key handed it back,
// else with the text it held before, shown again. Returns the text with
// LastKey holding the accepted ending key (0 for Enter).
std::string ReadField(Context& ctx, const FormField& f, std::string_view initial,
                      std::string_view help_key, const std::function<bool(int)>& ends);

// After a refused entry: the field blanked and its text emptied, so that
// what is typed next is all the field holds.
void ClearRefused(Context& ctx, const FormField& f, std::string& typed);

// The keys that end a lower field besides Enter: Up and Down move, F4
// erases, F7 commits.
bool MovesErasesOrCommits(int key);

// The cycle of the lower fields, in the order Up and Down step through.
enum class Lower { kLead, kPerm, kEvent, kComment1, kComment2 };
const FormField& PlaceOf(Lower field);
const char* HelpKeyOf(Lower field);
Lower Next(Lower field);
Lower Previous(Lower field);
// The record's text of Perm, Event and the comments, trailing blanks removed.
std::string TextOf(const store::AppointmentRecord& r, Lower field);
// Stores what a field returned by the keep rule: an empty entry keeps a
// non-blank previous value.
void Take(store::AppointmentRecord& r, Lower field, std::string_view entered);
// Blanks a text field (F4): the kind becomes a blank.
void Erase(store::AppointmentRecord& r, Lower field);

// The kind, padded to its field, at the Perm field.
void ShowKind(Context& ctx, const store::AppointmentRecord& r);
// Event and both comments at their fields.
void ShowTexts(Context& ctx, const store::AppointmentRecord& r);

}  // namespace pelm::session
