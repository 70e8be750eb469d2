/*
 * Scans the text from left to right with a regular expression and keeps a match, as it is spelled
 * there, unless one already kept equals it.
 */
#include "commands/mail_addresses.h"

#include <algorithm>
#include <regex>

#include "platform/ascii.h"

namespace pelm::commands {

std::vector<std::string> MailAddresses(std::string_view text) {
  // Static, so that the pattern is compiled once. The first character class leaves out ".", so a
  // match begins after leading dots.
  static const std::regex address(
      "[A-Za-z0-9!#$%&'*+/=?^_`{|}~-][A-Za-z0-9!#$%&'*+/=?^_`{|}~.-]*"
      "@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)+");
  std::vector<std::string> found;
  for (std::cregex_iterator m(text.data(), text.data() + text.size(), address), end; m != end; ++m) {
    const std::string a = m->str();
    const bool known = std::any_of(found.begin(), found.end(),
                                   [&](const std::string& f) { return platform::EqualIgnoringCase(f, a); });
    if (!known) found.push_back(a);
  }
  return found;
}

}  // namespace pelm::commands
