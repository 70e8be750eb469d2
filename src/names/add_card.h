// The add screen of the name card session: an empty card form in which a
// new card is typed field by field, moving freely between the fields, and
// stored with F7; F5 and ALT+F5 hand the name typed so far to the
// appointment session and come back to the half-typed card.
#pragma once

#include "shell/context.h"

namespace pelm {

// One add turn over the CardBuffer. The caller has set SessionMode to
// " Add ", selected "AssocName", cleared the screen and drawn the add key
// line and the form. Leaves with LastKey 1 (F1 or Esc), 2 (F2), 3 (F3),
// or 0: a card committed (the buffer is then cleared) or Enter on the
// last field (the buffer keeps what was typed). DocumentFlag is -1 while
// it runs and stays so.
void AddCard(Context& ctx);

// F5 (documented false) and ALT+F5 (true): the appointment session in its
// add mode for CurrentName, then the add screen drawn again with the
// values typed so far. Leaves LastKey 0 and DocumentFlag -1.
void CardToAppointment(Context& ctx, bool documented);

// The add title without "ALT+H = Help" and the values of lines A to N as
// they are held: texts and the zip as stored, the phones through
// FormatPhone.
void RedrawAddCard(Context& ctx);

}  // namespace pelm
