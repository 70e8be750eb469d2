/*
 * Splices a number, padded to the field's width, between the template text before and after its
 * first run of "#".
 */
#include "shell/format.h"

#include <cstdlib>

namespace pelm {

std::string FormatNumber(std::string_view templ, long long n) {
  std::size_t start = templ.find('#');
  if (start == std::string_view::npos) return std::string(templ);
  std::size_t end = templ.find_first_not_of('#', start);
  if (end == std::string_view::npos) end = templ.size();
  bool comma = end < templ.size() && templ[end] == ',';
  std::size_t width = end - start + (comma ? 1 : 0);

  std::string digits = std::to_string(n < 0 ? -n : n);
  if (comma) {
    std::string grouped;
    int count = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
      // Digits arrive last first, so the comma goes in only once a fourth or seventh digit
      // follows; 123 gets none.
      if (count > 0 && count % 3 == 0) grouped.insert(grouped.begin(), ',');
      grouped.insert(grouped.begin(), *it);
      ++count;
    }
    digits = grouped;
  }
  // Added after grouping, so -123 cannot become "-,123"; the sign still takes one position of the
  // width.
  if (n < 0) digits.insert(digits.begin(), '-');
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');

  std::string out(templ.substr(0, start));
  out += digits;
  out += templ.substr(end + (comma ? 1 : 0));
  return out;
}

}  // namespace pelm
