// The e-mail addresses in a text: what an import keeps of a card's
// addresses (in its comments), or what a user typed there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelm::commands {

// Each address in `text`, in order, once: a local part of letters, digits
// and the characters ! # $ % & ' * + - / = ? ^ _ ` { | } ~ and ".", an
// "@", and a domain of two labels or more (letters, digits and inner
// hyphens) separated by "."; dots that end a sentence after one are not
// part of it. An address is the same as another whatever its letter case.
std::vector<std::string> MailAddresses(std::string_view text);

}  // namespace pelm::commands
