// Today's activities.
#include "appointments/todays_activities.h"

#include "platform/keys.h"
#include "shell/screen.h"

namespace pelm {

std::string AskMakeAppointment(Context& ctx) {
  ctx.console.ResetTextWindow();
  SetColour(ctx, 14, 1);
  PrintAt(ctx, 24, 16, "Do you wish to make an appointment ? (Y)es  (N)o");
  SetColour(ctx, 12, 1);
  PrintAt(ctx, 24, 54, "Y");
  PrintAt(ctx, 24, 61, "N");
  SetColour(ctx, 14, 1);
  for (;;) {
    platform::Key key = ctx.console.WaitKey();
    if (!key.extended) {
      switch (key.code) {
        case 'Y': case 'y': case 'N': case 'n':
          return std::string(1, static_cast<char>(key.code));
      }
    }
    Beep(ctx);
  }
}

}  // namespace pelm
