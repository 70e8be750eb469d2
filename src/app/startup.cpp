// Start-up: the start mode chosen from the command text, the banner, the
// missing-help-file screen, and the exit.
#include "app/startup.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "appointments/session.h"
#include "appointments/todays_activities.h"
#include "exchange/exchange.h"
#include "model/text.h"
#include "names/card_session.h"
#include "platform/adapter.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "app/menus.h"
#include "shell/screen.h"
#include "store/schema.h"

namespace pelm {
namespace {

// The banner's notice: rows 3-21, each line at its own column.
struct NoticeLine {
  int row;
  int col;
  const char* text;
};
constexpr NoticeLine kNotice[] = {
    {4, 22, "P E L M   -   your personal information manager"},
    {6, 14, "An appointment calendar and a card file of names, addresses"},
    {7, 14, "and telephone numbers, with printed reports, mailing labels,"},
    {8, 14, "an archive of old cards and three calendar tools."},
    {10, 14, "In the menus, move with the arrow keys and press ENTER,"},
    {11, 14, "or press the highlighted letter of an entry."},
    {13, 14, "In the forms, F1 or ESC leaves, F2 starts over, F7 commits,"},
    {14, 14, "F8 and F9 step through the records, ALT+H shows help."},
    {16, 14, "Appointments and cards are kept in Calendar.MDB and"},
    {17, 14, "Names.MDB in the data directory; run pelmutl now and"},
    {18, 14, "then to repair and compact them."},
};

// While a file of the earlier text format is converted as it is opened
// (the first start after an update, or an old archive), row 12 says which
// file and how far the work has come; the cells it covered come back when
// the file is done.
class ConversionLine {
 public:
  explicit ConversionLine(Context& ctx) : ctx_(ctx) {}

  void Show(const std::string& file, std::int64_t done, std::int64_t total) {
    platform::Console& con = ctx_.console;
    if (saved_.empty()) {
      for (int col = 1; col <= platform::kCols; ++col) saved_.push_back(con.GetCell(kRow, col));
    }
    if (done >= total) {
      for (int col = 1; col <= platform::kCols; ++col) con.SetCell(kRow, col, saved_[col - 1]);
      saved_.clear();
    } else {
      const int fg = con.Foreground(), bg = con.Background();
      const int row = con.CursorRow(), col = con.CursorCol();
      const std::size_t slash = file.rfind('/');
      const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
      std::string percent = std::to_string(total > 0 ? done * 100 / total : 0);
      const std::string text = " Working . . .  " + name + " is converted to UTF-8  " +
                               Blanks(3 - static_cast<int>(percent.size())) + percent + " % ";
      SetColour(ctx_, 1, 15);
      PrintAt(ctx_, kRow, std::max(1, (platform::kCols - static_cast<int>(text.size())) / 2 + 1),
              text.substr(0, platform::kCols));
      SetColourDirect(ctx_, fg, bg);
      con.Locate(row, col);
    }
    con.Flush();
  }

 private:
  static constexpr int kRow = 12;
  Context& ctx_;
  std::vector<platform::Cell> saved_;
};

}  // namespace

// A data directory without Manager.MDB gets the installed one, so that a
// first start in a new directory needs nothing placed by hand.
void PlaceHelpFile(StartupFiles* files) {
  if (files == nullptr || files->installed_manager.empty() || platform::FileExists(store::kManagerFile)) return;
  platform::CopyFileIn(files->installed_manager, store::kManagerFile);
  files->notice = std::string(store::kManagerFile) + " copied from " + files->installed_manager;
}

namespace {

// Opens the database; on a Manager.MDB that cannot be used, shows the
// missing-help-file screen and returns false (the program then ends
// without clearing the screen, and no data file has been made).
bool OpenOrExplain(Context& ctx, StartupFiles* files) {
  PlaceHelpFile(files);
  if (store::OpenDatabase(ctx.isam, ctx.GroupTable)) {
    // The exchange's tables stay open, so that a new record gets its UID
    // and a deletion its mark (model/record_identity.h). While pelm writes
    // the files anyway, each keeps the id from which the UIDs of the
    // records stored by earlier versions are made (formats/uid_map.h), so
    // that they stay the same once the data directory is moved.
    store::OpenExchangeTables(ctx.isam);
    exchange::KeepFileIds(ctx.isam);
    return true;
  }
  Beep(ctx);
  ShowMissingHelpFile(ctx);
  return false;
}

// The exit status after the missing-help-file screen.
constexpr int kNoHelpFile = 1;


}  // namespace

std::string CommandText(const std::vector<std::string>& operands) {
  std::string text;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (i > 0) text += ' ';
    text += operands[i];
  }
  // The arguments come in UTF-8; the program counts and compares the
  // characters of the records, so "é" (two bytes) is one character.
  return Upper(LTrim(platform::Utf8ToCp437(text)));
}

void FrameScreen(Context& ctx) {
  SetColour(ctx, 11, 12);
  PrintAt(ctx, 1, 1, Repeat(201, 1) + Repeat(205, 78) + Repeat(187, 1));
  const std::string side = Repeat(186, 1) + Blanks(78) + Repeat(186, 1);
  for (int r = 2; r <= 23; ++r) PrintAt(ctx, r, 1, side);
  PrintAt(ctx, 23, 1, Repeat(200, 1) + Repeat(205, 78) + Repeat(188, 1));
}

void ShowBanner(Context& ctx) {
  FrameScreen(ctx);
  if (ctx.AdapterType == "MDA") {
    SetColourDirect(ctx, 15, 0);
  } else {
    SetColour(ctx, 15, 12);
  }
  for (const NoticeLine& line : kNotice) PrintAt(ctx, line.row, line.col, line.text);
  PrintAt(ctx, 22, 65, "Version 1.5");
  PrintAt(ctx, 23, 22, " >> Press any key to CONTINUE << ");
  Beep(ctx);
  WaitKey(ctx);
  if (!ctx.BannerShown) ClearScreen(ctx);
  ctx.BannerShown = true;
}

void ShowMissingHelpFile(Context& ctx) {
  SetColourDirect(ctx, 14, 1);
  ClearScreen(ctx);
  PrintAt(ctx, 5, 20, "P E L M is unable to find the HELP file,");
  PrintAt(ctx, 6, 20, "Manager.MDB, in the current working directory.");
  PrintAt(ctx, 8, 20, "Please ensure that this file is present and then");
  PrintAt(ctx, 9, 20, "restart P E L M.");
  WaitKey(ctx);
}

int RunPelm(Context& ctx, std::string_view command, StartupFiles* files) {
  ctx.DocumentFlag = 0;
  ctx.AdapterType = platform::DetectAdapter(ctx.console);
  auto line = std::make_shared<ConversionLine>(ctx);
  ctx.isam.SetConversionProgress([line](const std::string& file, std::int64_t done, std::int64_t total) {
    line->Show(file, done, total);
  });
  const std::string text(command);
  ClearScreen(ctx);

  if (text.size() <= 1) {
    if (text == "A") {
      if (!OpenOrExplain(ctx, files)) return kNoHelpFile;
      ctx.isam.SetIndex(store::kTimeChannel, "CalDate");
      std::string mode;
      AppointmentSession(ctx, mode);
      ClearScreen(ctx);
    } else if (text == "N") {
      if (!OpenOrExplain(ctx, files)) return kNoHelpFile;
      ctx.isam.SetIndex(store::kNamesChannel, "AssocName");
      NameSession(ctx, "");
      ClearScreen(ctx);
    } else if (text == "V") {
      if (!OpenOrExplain(ctx, files)) return kNoHelpFile;
      CarryForwardToDo(ctx);
      ctx.isam.SetIndex(store::kTimeChannel, "CalDate");
      TodaysActivities(ctx);
      ClearScreen(ctx);
    } else if (text.empty()) {
      ClearScreen(ctx);
      if (!OpenOrExplain(ctx, files)) return kNoHelpFile;
      ShowBanner(ctx);
      MainMenu(ctx);
    } else {
      // Any other single character: nothing but a cleared screen; the
      // database is not opened, so no file is created.
      ClearScreen(ctx);
      return 0;
    }
  } else {
    if (!OpenOrExplain(ctx, files)) return kNoHelpFile;
    std::string search = text;
    if (search.front() == '*') {
      ctx.isam.SetIndex(store::kNamesChannel, "Alpha");
      search.erase(0, 1);
    } else {
      ctx.isam.SetIndex(store::kNamesChannel, "AssocName");
    }
    SetColour(ctx, 14, 1);
    ClearScreen(ctx);
    NameSession(ctx, search);
  }

  ctx.isam.CloseAll();
  ClearScreen(ctx);
  return 0;
}

}  // namespace pelm
