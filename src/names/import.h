// The screens of the import of name cards from Pelmimpt.ASC, a
// comma-delimited text file that another program wrote, in the working
// directory: the check of the file, the group question, the column map the
// user types for the 17 items of a card, the question whether the first
// line is a card, the run that stores every record as a new card of table
// "Names", and its summary of potential errors. How the file is read, what
// a map entry may be and the card each record makes are the rules of
// formats/name_import.h.
//
// The column map. Item 1, the name, must be mapped. A number that names no
// column of the file is refused when it is typed, one beyond the columns
// with a message saying how many the file has. F5 lists the fields of the
// first line with their numbers, page by page, over the map.
//
// The first line. Address books and spreadsheets write the names of their
// columns there. Nothing is guessed: before the run the user says whether
// the first line is imported as a card or left out; no other line is ever
// left out.
//
// PelmErr.RPT is created empty and stays so.
#pragma once

#include "shell/context.h"

namespace pelm {

inline constexpr const char* kImportFile = "Pelmimpt.ASC";
inline constexpr const char* kImportReportFile = "PelmErr.RPT";
// The name the report is made under before it takes its own.
inline constexpr const char* kImportReportWorkFile = "PelmErr.$$$";

// The Utilities menu's "Import Names". Returns with LastKey 69 in every
// case (the screen was used whole and the main menu draws itself again);
// both files are closed. MenuChoice is left as it was.
void ImportNames(Context& ctx);

}  // namespace pelm
