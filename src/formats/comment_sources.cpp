/*
 * Sorts a record's comment lines by a string of source letters, one per line, and turns the chosen
 * lines into property values, either joined as one text or cut at "; " into items.
 */
#include "formats/comment_sources.h"

#include "model/field_text.h"
#include "model/text.h"

namespace pelm::exchange {

std::vector<std::string> LinesFrom(const std::vector<const std::string*>& lines, const std::string& sources,
                                   bool items) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A line beyond the end of `sources` counts as ' ' and so goes with the text: of three lines
    // with sources "TI", the third is returned only when `items` is false.
    const char source = i < sources.size() ? sources[i] : ' ';
    if ((source == 'I') == items) out.push_back(ExportText(*lines[i]));
  }
  return out;
}

std::string JoinedText(std::vector<std::string> lines) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

std::vector<std::string> ItemsOf(const std::vector<std::string>& lines) {
  std::vector<std::string> items;
  for (const std::string& line : lines) {
    std::size_t at = 0;
    for (;;) {
      const std::size_t next = line.find("; ", at);
      const std::string item = RTrim(LTrim(line.substr(at, next == std::string::npos ? std::string::npos : next - at)));
      if (!item.empty()) items.push_back(item);
      if (next == std::string::npos) break;
      at = next + 2;
    }
  }
  return items;
}

}  // namespace pelm::exchange
