// Export and mail merge: the name cards of a chosen group range written, in
// zip-code order (index "ZipCode" of table "Names"), as comma-delimited
// lines to a text file in the working directory.
//
//   Names.Prn  a caption line, then per card 17 quoted columns: group,
//              the two name lines, address, the six phones in their display
//              form, the three comments.
//   Names.Mrg  no caption; per card 19 quoted columns, the name line also
//              split into the part before the surname and the surname, as a
//              word processor's merge data needs it.
//
// Every field is written between double quotes, separated by one comma,
// each line ended by carriage return and line feed. A double quote inside
// a field is written as it is, not doubled: that is the file format the
// readers of these files were made for, although it breaks the line for a
// reader that follows the usual quoting rules.
//
// The file is written under a temporary name and put in place only when it
// is complete: a cancelled selection or a failed write leaves the previous
// file as it was. A failure shows a message in the box and returns to the
// Utilities menu.
#pragma once

#include <string>

#include "shell/context.h"
#include "store/records.h"

namespace pelm {

inline constexpr const char* kExportFile = "Names.Prn";
inline constexpr const char* kMergeFile = "Names.Mrg";

// The Utilities menu's "Export Names" and "Mail Merge". Each asks for the
// group range in the "Select Items" box, writes the file, shows the count
// ("#####, Records Exported" / "#####, Records Selected") and waits for
// Esc; the box is cleared and "AssocName" is selected on table "Names"
// when it returns. LastKey and MenuChoice are left as they were.
void ExportNames(Context& ctx);
void MailMerge(Context& ctx);

// The lines of the two files, without their line end.
std::string ExportCaptionLine();
std::string ExportLine(const store::NameRecord& card);
std::string MergeLine(const store::NameRecord& card);

}  // namespace pelm
