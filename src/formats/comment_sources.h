// The comment lines of a record sorted back by where each came from, for
// an export that puts an edited line into the property it came from: the
// import notes, for each line, whether it holds the text (a description,
// a note: T), items (an e-mail address, a location: I) or nothing (blank;
// model/field_text.h, CommentLines).
#pragma once

#include <string>
#include <vector>

namespace pelm::exchange {

// The lines of `lines` (code page 437 fields) that came from items (or,
// with `items` false, from the text or nowhere), as UTF-8 without their
// trailing blanks.
std::vector<std::string> LinesFrom(const std::vector<const std::string*>& lines, const std::string& sources,
                                   bool items);
// The lines as one text, trailing empty lines left out.
std::string JoinedText(std::vector<std::string> lines);
// The items of lines that hold them ("a; b" is two).
std::vector<std::string> ItemsOf(const std::vector<std::string>& lines);

}  // namespace pelm::exchange
