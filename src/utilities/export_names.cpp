// Export names and mail merge.
#include "utilities/export_names.h"

#include <cstdint>
#include <vector>

#include "model/card_rules.h"
#include "model/text.h"
#include "names/select_items.h"
#include "platform/error.h"
#include "platform/files.h"
#include "shell/format.h"
#include "shell/screen.h"
#include "store/schema.h"
#include "utilities/utility_box.h"

namespace pelm {
namespace {

constexpr int kNames = store::kNamesChannel;

// The name the file is written under until it is complete.
constexpr const char* kWorkFile = "Names.$$$";

// One field between double quotes; a quote inside it is doubled, as every
// reader of comma-delimited files takes it (left single, it would end the
// field there and shift every later column of the line).
std::string Quoted(std::string_view field) {
  std::string out = "\"";
  for (char c : field) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

std::string Joined(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += Quoted(fields[i]);
  }
  return line;
}

std::string Trimmed(std::string_view s) { return RTrim(s); }

std::string Phone(std::string_view phone) { return RTrim(PhoneDisplay(phone)); }

// The Zip Code column of Names.Prn: an empty zip as one blank, else as
// the files show it (ZipFileText: 5 digits as they are, 9 as 5 "-" 4, a
// stored zip of another length, which the card rules never store,
// trimmed). The zip column of Names.Mrg leaves an empty zip empty.
std::string ExportZip(std::string_view zip) { return IsBlank(zip) ? " " : ZipFileText(zip); }

// What tells the two utilities apart.
struct NamesFile {
  const char* name;
  const char* title;          // under "Select Items"
  const char* count;          // the result line
  bool caption;               // the export's caption line first
  std::string (*line)(const store::NameRecord&);
};

const NamesFile kExport{kExportFile, "to Export NAMES", "#####, Records Exported", true, ExportLine};
const NamesFile kMerge{kMergeFile, "for Mail Merge", "#####, Records Selected", false, MergeLine};

// Writes the cards of the range in zip-code order, through the CardBuffer;
// returns how many were written.
std::int64_t WriteNamesFile(Context& ctx, const NamesFile& file, const std::string& first,
                            const std::string& last) {
  engine::Isam& isam = ctx.isam;
  platform::ReplacingFile out(file.name, kWorkFile, platform::TextFileWriter::Text::kForOtherPrograms,
                              ctx.settings.charset);
  if (file.caption) out.WriteLine(ExportCaptionLine());
  std::int64_t read = 0, written = 0;
  for (isam.MoveFirst(kNames); !isam.AtEnd(kNames); isam.MoveNext(kNames)) {
    store::Retrieve(isam, kNames, ctx.CardBuffer);
    ShowProgress(ctx, ++read);
    if (InGroupRange(ctx.CardBuffer.GROUP, first, last)) {
      out.WriteLine(file.line(ctx.CardBuffer));
      ++written;
    }
  }
  out.Finish();
  return written;
}

void RunNamesFile(Context& ctx, const NamesFile& file) {
  std::string first, last;
  SelectItems(ctx, first, last, file.title, kUtilityLayout);
  if (!SelectionCancelled(first, last)) {
    SetColour(ctx, 1, 15);
    BlankAt(ctx, 18, 42, 35);
    try {
      ctx.isam.SetIndex(kNames, "ZipCode");
      const std::int64_t written = WriteNamesFile(ctx, file, first, last);
      ShowResult(ctx, FormatNumber(file.count, written));
    } catch (const platform::ProgramError& e) {
      ShowUtilityFailure(ctx, e);
    }
  }
  ClearUtilityBox(ctx);
  ctx.isam.SetIndex(kNames, "AssocName");
}

}  // namespace

std::string ExportCaptionLine() {
  return Joined({"Group", "1st Name", "2nd Name", "Street Address", "Suite Address", "City", "State",
                 "Zip Code", "Work", "Home", "Fax", "Modem", "Other", "Beeper", "Comment #1",
                 "Comment #2", "Comment #3"});
}

std::string ExportLine(const store::NameRecord& c) {
  return Joined({Pad(c.GROUP, 1), Trimmed(c.NAME), Trimmed(c.BUSINESS), Trimmed(c.STREET),
                 Trimmed(c.SUITE), Trimmed(c.CITY), Trimmed(c.STATE), ExportZip(c.ZIP), Phone(c.WORK),
                 Phone(c.HOME), Phone(c.FAX), Phone(c.MODEM), Phone(c.TELECOPY), Phone(c.BEEPER),
                 Trimmed(c.COMMENT1), Trimmed(c.COMMENT2), Trimmed(c.COMMENT3)});
}

std::string MergeLine(const store::NameRecord& c) {
  // The surname key, trailing blanks and all, found in the name line: what
  // stands before it is the first part, the rest the surname part.
  const std::string name = Pad(c.NAME, 35);
  const std::size_t k = name.find(Pad(c.EXT, 10));
  std::string before = Trimmed(name), surname;
  if (k != std::string::npos) {
    before = name.substr(0, k);
    surname = Trimmed(name.substr(k));
  }
  return Joined({Trimmed(c.GROUP), before, surname, Trimmed(c.NAME), Trimmed(c.BUSINESS),
                 Trimmed(c.STREET), Trimmed(c.SUITE), Trimmed(c.CITY), Pad(c.STATE, 2), ZipFileText(c.ZIP),
                 Phone(c.WORK), Phone(c.HOME), Phone(c.FAX), Phone(c.MODEM), Phone(c.TELECOPY),
                 Phone(c.BEEPER), Trimmed(c.COMMENT1), Trimmed(c.COMMENT2), Trimmed(c.COMMENT3)});
}

void ExportNames(Context& ctx) { RunNamesFile(ctx, kExport); }

void MailMerge(Context& ctx) { RunNamesFile(ctx, kMerge); }

}  // namespace pelm
