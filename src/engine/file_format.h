// How the engine keeps texts in its files, and the conversion of files of
// the earlier format. Private to the engine.
//
// The present format. Records hold code page 437 texts of fixed widths; the
// file holds each text as UTF-8 without its trailing blanks, so that
// sqlite3, Python and every SQLite tool read the data as typed, and a text
// takes no room for its padding. Texts come back padded to their widths.
// Every code page 437 code has its own character in UTF-8 (the screen's
// table, platform/cp437.h), so a record comes back exactly as it went in;
// code 0 alone comes back as a blank.
//
// The order. Text columns keep SQLite's built-in NOCASE collation, which
// folds A-Z to a-z and compares every other byte by its value. UTF-8 bytes
// compare as the characters' Unicode numbers do, so texts in plain ASCII
// order exactly as before, and every code above 127 (and the control codes
// 1-31, whose characters are graphic ones above U+2000) comes after all of
// ASCII. Among themselves the codes above 127 now order by their Unicode
// numbers rather than by their code page 437 codes ("\x90" E-acute before
// "\x82" e-acute, Greek letters before line-drawing). Since no stored
// character lies below the blank, a trimmed text compares with another as
// the padded texts would, and texts equal when padded are equal stored.
//
// The mark. PRAGMA user_version is 1 in a file of the present format. A
// file whose user_version is 0 and which holds tables made by the engine
// (those with the column isam_seq) is of the earlier format, whose texts
// are code page 437 bytes padded with blanks; it is converted once, every
// text of every engine table in one transaction. No text is judged on its
// own: an unmarked file is code page 437, a marked one UTF-8.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "engine/record.h"

namespace pelm::engine {

inline constexpr int kTextFormat = 1;  // PRAGMA user_version of the present format

// A record's text as the file keeps it, into `out` (which keeps its room):
// cut to `width` characters, in UTF-8, without trailing blanks.
void StoreText(std::string_view text, int width, std::string& out);
// A text from the file as the record holds it: code page 437, cut and
// padded to `width`. (A text another tool wrote may hold characters
// without a code page 437 form; they come back as their nearest forms.)
void RecordText(std::string_view stored, int width, std::string& out);

// Two texts as the file keeps them, compared as the NOCASE collation of
// the text columns compares them: below 0, 0 or above 0.
int CompareStoredTexts(std::string_view a, std::string_view b);

// The format of the file open on `db`: the value of PRAGMA user_version,
// or -1 when it cannot be read (`rc` then says why).
int FileFormat(sqlite3* db, int& rc);

// Whether the file open on `db` holds tables made by the engine (with the
// column isam_seq): in a file that is not marked, those of the earlier
// format, which only ConvertToTextFormat makes usable. Returns SQLITE_OK,
// or the code of the failure that stopped the reading.
int HoldsEngineTables(sqlite3* db, bool& holds);

// Brings the file open on `db`, which is not marked, to the present
// format: converts the texts of its engine tables (reporting progress as
// the rows go by) and marks it, in one transaction, and then packs it. A
// file that holds no table at all is only marked; one whose schema holds
// anything the engine did not make (schema_check.h) is left as it is.
// Returns SQLITE_OK, or the code of the SQLite failure that stopped the
// work, which is then rolled back. An exception thrown by `progress`
// before the end rolls the work back too; it is passed on. `converted`
// tells whether any texts were converted.
int ConvertToTextFormat(sqlite3* db, const std::string& file, const ConversionProgress& progress,
                        bool& converted);

}  // namespace pelm::engine
