// The name reports: the layouts of one card, the walk over table "Names"
// with its Esc check, and the four reports with their failure handling.
#include "reports/name_reports.h"

#include <optional>

#include "model/card_rules.h"
#include "model/text.h"
#include "names/select_items.h"
#include "platform/error.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "reports/output.h"
#include "shell/screen.h"
#include "shell/windows.h"
#include "store/schema.h"

namespace pelm {
namespace {

constexpr int kNames = store::kNamesChannel;
constexpr int kRule = 196;  // the line character of code page 437

// A printed line made of texts placed at columns (1-based), blanks between
// them. A text that would start inside the one before it follows it
// directly; the layouts below never let that happen.
class Line {
 public:
  Line& At(int col, std::string_view text) {
    if (static_cast<int>(text_.size()) < col - 1) text_.resize(col - 1, ' ');
    text_ += text;
    return *this;
  }
  operator std::string() const { return text_; }

 private:
  std::string text_;
};

std::string Phone(std::string_view phone) { return PhoneDisplay(phone); }

std::string Trimmed(std::string_view text) { return RTrim(text); }

std::string First(std::string_view text, std::size_t count) { return std::string(text.substr(0, count)); }

// --- The walk ---------------------------------------------------------------------

// True when Esc is waiting at the keyboard. Any key found is read, so keys
// other than Esc pressed during a report are dropped.
bool EscPressed(Context& ctx) {
  const std::optional<platform::Key> key = ctx.console.PollKey();
  return key && *key == platform::keys::Esc;
}

// Walks table "Names" in its current index from the first record, handing
// each card to `print` in a buffer of the report's own. The keyboard is
// looked at after each retrieve; Esc ends the walk once that card is done.
template <class Print>
void WalkNames(Context& ctx, Print&& print) {
  engine::Isam& isam = ctx.isam;
  store::NameRecord card;
  bool stop = false;
  for (isam.MoveFirst(kNames); !stop && !isam.AtEnd(kNames); isam.MoveNext(kNames)) {
    store::Retrieve(isam, kNames, card);
    stop = EscPressed(ctx);
    print(card);
  }
}

// --- The printer ----------------------------------------------------------------

// The device in `device`, opened now if it is not open yet. The rolodex
// cards and the labels open the printer at their first card, so that a
// range without cards sends no job at all: a printer command handed an
// empty job may refuse it (a printer failure for nothing) or feed a blank
// page.
template <class Device, class... Args>
Device& Opened(std::optional<Device>& device, Args&... args) {
  if (!device) device.emplace(args...);
  return *device;
}

template <class Out>
void WriteLines(Out& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out.WriteLine(line);
}

// --- The frame of the three reports over a range --------------------------------------

// The "Select Items" box; false after Esc there.
bool ChooseRange(Context& ctx, std::string_view title, std::string& first, std::string& last) {
  SelectItems(ctx, first, last, title, kReportLayout);
  return !SelectionCancelled(first, last);
}

// Rows 18 and 19 of the box cleared, "ESC to ABORT" on row 19.
void ShowAbortHint(Context& ctx) {
  SetColour(ctx, 1, 15);
  BlankAt(ctx, 18, 42, 35);
  BlankAt(ctx, 19, 42, 35);
  PrintAt(ctx, 19, 42, "ESC to ABORT");
  HideCursor(ctx);
}

void SelectAssocName(Context& ctx) { ctx.isam.SetIndex(kNames, "AssocName"); }

// The end of a range report after a failure: the box, the index, the
// report box area blanked. The print job has been closed on the way here.
void EndAfterFailure(Context& ctx) {
  ShowPrinterError(ctx, 15, 40);
  SelectAssocName(ctx);
  ClearBox(ctx, 10, 40, 41, 10, 14, 1);
}

void EndNormally(Context& ctx) {
  SelectAssocName(ctx);
  BlankReportBox(ctx);
}

// --- What each report prints ------------------------------------------------------------

void PrintRolodexCards(Context& ctx, const std::string& first, const std::string& last) {
  std::optional<ReportStream> out;
  const char* device = platform::kPrinterDevice;
  WalkNames(ctx, [&](const store::NameRecord& card) {
    if (InGroupRange(card.GROUP, first, last)) WriteLines(Opened(out, ctx, device), RolodexCardLines(card));
  });
  if (out) out->Close();
}

void PrintMailingLabels(Context& ctx, const std::string& first, const std::string& last) {
  std::optional<platform::PrintJob> printer;
  WalkNames(ctx, [&](const store::NameRecord& card) {
    if (!InGroupRange(card.GROUP, first, last)) return;
    WriteLines(Opened(printer, ctx.settings), MailingLabelLines(card));
  });
  if (printer) printer->Close();
}

void PrintListing(Context& ctx, const std::string& first, const std::string& last) {
  ReportStream out(ctx, platform::kPrinterDevice);
  // The first heading's letter is that of the first card printed, so that
  // a range that starts further on does not open under another card's
  // letter; a blank surname key there leaves the letter empty, and no
  // letter pages follow. Without a card in range the heading has no letter.
  std::string letter;
  bool headed = false;
  int lines = 0;

  WalkNames(ctx, [&](const store::NameRecord& card) {
    if (!InGroupRange(card.GROUP, first, last)) return;
    const std::string own = HeadingLetter(card.EXT);
    if (!headed) {
      letter = own;
      WriteLines(out, ListingHeadingLines(letter));
      lines = 5;
      headed = true;
    }
    // The index puts "adams" and "Adler" side by side, so the letters are
    // compared as it compares them: a page for A, not one for each case.
    if (!letter.empty() && Upper(own) != Upper(letter)) {
      letter = own;
      out.FormFeed();
      WriteLines(out, ListingHeadingLines(letter));
      lines = 5;
    }
    WriteLines(out, ListingEntryLines(card));
    lines += 3;
    if (lines > kListingPageLimit) {
      out.FormFeed();
      WriteLines(out, ListingHeadingLines(letter));
      lines = 5;
    }
  });
  if (!headed) WriteLines(out, ListingHeadingLines(""));
  out.FormFeed();
  out.Close();
}

void PrintDump(Context& ctx) {
  ReportStream out(ctx, platform::kPrinterDevice);
  out.WriteLine("");
  out.WriteLine("");
  long long printed = 0;
  WalkNames(ctx, [&](const store::NameRecord& card) {
    WriteLines(out, DumpCardLines(card));
    if (++printed % 3 == 0) {
      out.FormFeed();
      out.WriteLine("");
      out.WriteLine("");
    }
  });
  out.FormFeed();
  out.Close();
}

}  // namespace

// --- Layouts ----------------------------------------------------------------------------

std::string HeadingLetter(std::string_view ext) { return First(LTrim(ext), 1); }

std::string SurnamePart(std::string_view name, std::string_view ext) {
  const std::string stored_name = Pad(name, 35);
  const std::size_t at = stored_name.find(Pad(ext, 10));
  return at == std::string::npos ? std::string() : stored_name.substr(at);
}

std::vector<std::string> RolodexCardLines(const store::NameRecord& c) {
  const std::string city = Trimmed(c.CITY) + (IsBlank(c.CITY) ? "" : ", ");
  std::vector<std::string> lines = {
      Line().At(3, c.NAME),
      Line().At(3, First(c.BUSINESS, 35)),
      Line().At(3, c.STREET),
      Line().At(3, c.SUITE),
      Line().At(3, city + Blanks(3) + c.STATE + Blanks(3) + FormatZip(c.ZIP)),
      "",
      Line().At(3, "Home").At(8, Phone(c.HOME)).At(26, "Modem").At(33, Phone(c.MODEM)),
      Line().At(3, "Work").At(8, Phone(c.WORK)).At(26, "Other").At(33, Phone(c.TELECOPY)),
      Line().At(3, "Fax").At(8, Phone(c.FAX)).At(26, "Beeper").At(33, Phone(c.BEEPER)),
      "",
      Line().At(3, Trimmed(c.COMMENT1)),
      Line().At(3, Trimmed(c.COMMENT2)),
      Line().At(3, Trimmed(c.COMMENT3)),
  };
  lines.resize(18);
  return lines;
}

std::vector<std::string> MailingLabelLines(const store::NameRecord& c) {
  std::vector<std::string> lines;
  lines.push_back(Line().At(2, c.NAME));
  if (!IsBlank(c.BUSINESS)) lines.push_back(Line().At(2, c.BUSINESS));
  lines.push_back(Line().At(2, c.STREET));
  if (!IsBlank(c.SUITE)) lines.push_back(Line().At(2, c.SUITE));
  lines.push_back(Line().At(2, Trimmed(c.CITY) + ", " + c.STATE + Blanks(3) + FormatZip(c.ZIP)));
  lines.resize(6);
  return lines;
}

std::vector<std::string> ListingHeadingLines(std::string_view letter) {
  return {
      "",
      Line().At(32, "Listings  - " + std::string(letter) + "'s"),
      Line().At(8, "Name :").At(50, "Numbers :"),
      Line().At(8, Repeat(kRule, 35)).At(50, Repeat(kRule, 23)),
      "",
  };
}

std::vector<std::string> ListingEntryLines(const store::NameRecord& c) {
  return {
      Line().At(8, c.NAME).At(50, Phone(c.HOME)).At(69, "Home"),
      Line().At(8, First(c.BUSINESS, 41)).At(50, Phone(c.WORK)).At(69, "Work"),
      "",
  };
}

std::vector<std::string> DumpCardLines(const store::NameRecord& c) {
  // The comma goes into the printed line only; the card keeps its CITY.
  const std::string city = Trimmed(c.CITY) + (IsBlank(c.CITY) ? "" : ",");
  std::vector<std::string> lines = {
      "",
      Line().At(19, "Group : " + c.GROUP),
      Line().At(14, "First Name : " + c.NAME),
      Line().At(13, "Second Name : " + c.BUSINESS),
      Line().At(17, "Surname : " + SurnamePart(c.NAME, c.EXT)),
      Line().At(18, "Street : " + c.STREET),
      Line().At(19, "Suite : " + c.SUITE),
      Line().At(3, "City, State, Zip Code : " + city + " " + c.STATE + " " + FormatZipDigits(c.ZIP)),
      "",
      Line().At(20, "Work : " + Phone(c.WORK)).At(50, "Modem : " + Phone(c.MODEM)),
      Line().At(20, "Home : " + Phone(c.HOME)).At(50, "Other : " + Phone(c.TELECOPY)),
      Line().At(21, "Fax : " + Phone(c.FAX)).At(50, "Beeper : " + Phone(c.BEEPER)),
      "",
      Line().At(15, "Comment 1 : " + Trimmed(c.COMMENT1)),
      Line().At(15, "Comment 2 : " + Trimmed(c.COMMENT2)),
      Line().At(15, "Comment 3 : " + Trimmed(c.COMMENT3)),
  };
  lines.resize(20);
  return lines;
}

// --- The reports ------------------------------------------------------------------------

void RolodexCards(Context& ctx) {
  std::string first, last;
  if (!ChooseRange(ctx, "for Rolodex Cards", first, last)) {
    SelectAssocName(ctx);
    return;
  }
  try {
    ctx.isam.SetIndex(kNames, "Alpha");
    ShowAbortHint(ctx);
    PrintRolodexCards(ctx, first, last);
  } catch (const platform::ProgramError&) {
    EndAfterFailure(ctx);
    return;
  }
  EndNormally(ctx);
}

void MailingLabels(Context& ctx) {
  std::string first, last;
  if (!ChooseRange(ctx, "Mailing Labels", first, last)) {
    SelectAssocName(ctx);
    return;
  }
  try {
    ctx.isam.SetIndex(kNames, "ZipCode");
    ShowAbortHint(ctx);
    PrintMailingLabels(ctx, first, last);
  } catch (const platform::ProgramError&) {
    EndAfterFailure(ctx);
    return;
  }
  EndNormally(ctx);
}

void AlphaListing(Context& ctx) {
  std::string first, last;
  if (!ChooseRange(ctx, "Alpha Listing", first, last)) {
    SelectAssocName(ctx);
    return;
  }
  // The failure handling covers the opening and the first heading too: a
  // printer that is off shows its box however early it fails.
  try {
    ctx.isam.SetIndex(kNames, "Alpha");
    ShowAbortHint(ctx);
    PrintListing(ctx, first, last);
  } catch (const platform::ProgramError&) {
    EndAfterFailure(ctx);
    return;
  }
  EndNormally(ctx);
}

void DumpNames(Context& ctx) {
  try {
    ctx.isam.SetIndex(kNames, "Alpha");
    HideCursor(ctx);
    PrintDump(ctx);
  } catch (const platform::ProgramError&) {
    ShowPrinterError(ctx, 14, 40);
    SelectAssocName(ctx);
    return;
  }
  SelectAssocName(ctx);
}

}  // namespace pelm
