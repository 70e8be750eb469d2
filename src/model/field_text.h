// Record fields made from the texts of other programs, and back: the file
// formats are UTF-8, the records hold code page 437 in fixed-width fields.
// Every conversion between the two goes through platform::Utf8ToCp437 and
// platform::Cp437ToUtf8; what is cut to a field is cut after the
// conversion, so a text that grows in it still fits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelm {

// One line of UTF-8 text as a record field of `width` characters: line
// ends, tabs and the other control characters become blanks, the text is
// converted and cut or blank padded to the width. `*cut` is set when
// something did not fit, `*replaced` when a character had no code page 437
// form and was given in Latin letters or its nearest form (neither is
// ever cleared).
std::string FieldText(std::string_view utf8, int width, bool* cut = nullptr, bool* replaced = nullptr);

// A record field for the formats: without its trailing blanks, as UTF-8.
std::string ExportText(std::string_view cp437);

// The text as one line: each run of line ends, tabs and other control
// characters (all below code 32) one blank.
std::string OneLine(std::string_view utf8);

// Text from outside (a line of a file, a file's name) as a message shows
// it on a terminal: each control character (below 32, and 127) and each
// byte that is not part of a UTF-8 character as \xNN, so that what a file
// holds never moves the cursor or sets the terminal's modes, and a report
// keeps one line to a matter.
std::string Printable(std::string_view text);
// A line of a file as a message quotes it: its first 40 bytes, Printable,
// in double quotes, with "..." where it goes on.
std::string QuotedLine(std::string_view line);

// The comment lines of a record (two of an entry, three of a card), filled
// with what the other program keeps beyond the record's fields.
//   items  short texts (an e-mail address, a phone that fits no field, a
//          location). An item shares a line with the one before it, after
//          "; ", when both fit; one longer than a line is cut.
//   text   a text of several lines (a description, a note) in the lines
//          the items leave: line for line when it fits so, else its lines
//          run together and are wrapped at blanks; what is left over is
//          cut.
// Items come first in the lines unless `text_first`.
class CommentLines {
 public:
  CommentLines(int lines, int width) : lines_(lines), width_(width) {}
  void AddItem(std::string_view utf8);
  void SetText(std::string_view utf8) { text_ = std::string(utf8); }
  bool empty() const { return items_.empty() && text_.empty(); }

  // The lines as code page 437 fields, `lines` of them, blank padded.
  // `*cut` is set when something did not fit, `*replaced` as FieldText
  // sets it. `sources`, when given, gets one letter for each line: T a line
  // of the text, I a line of items, blank an empty line; so that an edited
  // line can go back to where it came from.
  std::vector<std::string> Lines(bool text_first, bool* cut, bool* replaced = nullptr,
                                 std::string* sources = nullptr) const;

 private:
  int lines_, width_;
  std::vector<std::string> items_;  // converted, one line each
  bool items_replaced_ = false;
  std::string text_;
};

}  // namespace pelm
