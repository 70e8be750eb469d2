/*
 * Trims, pads and reads numbers from record text byte by byte, with no state kept between calls. A
 * blank here is code 32 alone, so a tab or a null byte counts as content. The two number readers
 * skip leading blanks, take one sign and stop at the first character that does not fit, so
 * trailing text is no error.
 */
#include "model/text.h"

#include <cctype>
#include <cstdlib>
#include <limits>

namespace pelm {

std::string RTrim(std::string_view s) {
  auto end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

std::string LTrim(std::string_view s) {
  auto begin = s.find_first_not_of(' ');
  // Without the test for npos, substr would throw on a text of blanks.
  return begin == std::string_view::npos ? std::string() : std::string(s.substr(begin));
}

std::string Pad(std::string_view s, int width) {
  // A negative width would become a huge size in the casts below.
  if (width <= 0) return {};
  std::string out(s.substr(0, static_cast<std::size_t>(width)));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

std::string Blanks(int n) { return n > 0 ? std::string(static_cast<std::size_t>(n), ' ') : std::string(); }

std::string Repeat(int code, int n) {
  return n > 0 ? std::string(static_cast<std::size_t>(n), static_cast<char>(code)) : std::string();
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool IsBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

long long LeadingValue(std::string_view s) {
  std::size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') {
    negative = s[i] == '-';
    ++i;
  }
  constexpr long long kMax = std::numeric_limits<long long>::max() / 10 - 10;
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    // Past the limit further digits are skipped, not added: twenty nines give eighteen nines, not
    // the largest long long.
    if (v < kMax) v = v * 10 + (s[i] - '0');
  }
  return negative ? -v : v;
}

double NumericValue(std::string_view s) {
  std::size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  // Only a sign, digits and one point are copied, so strtod never sees an exponent or a
  // hexadecimal form: "1.5E3" gives 1.5 and "1.2.3" gives 1.2.
  std::string number;
  if (s[i] == '+' || s[i] == '-') number.push_back(s[i++]);
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      number.push_back(c);
      digits = true;
    } else if (c == '.' && !point) {
      number.push_back(c);
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace pelm
