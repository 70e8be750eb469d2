// vCard, read and written by our own code: the reader takes versions 2.1,
// 3.0 and 4.0 (RFC 2426, RFC 6350), the writer writes 4.0.
//
// Reading. Lines end as input.h's LineReader ends them (LF, CR LF, the
// iPhone's CR CR LF, a lone CR). A line that begins with a blank or a
// tab continues the one before it (in 2.1 the blank stays, as 2.1 folds
// only where a blank stands). A value in QUOTED-PRINTABLE that ends with
// "=" goes on in the next line, and is decoded; a CHARSET other than UTF-8
// is converted to UTF-8. Parameters may be bare, as 2.1 writes them
// ("TEL;WORK;VOICE:", "NOTE;QUOTED-PRINTABLE:"), and a property may carry
// a group ("item1.TEL"). The cards of the file are read one at a time.
//
// A fault of the structure - a line outside every card, the file ending
// inside a card - ends the reading; error() says which line is at fault. A
// line inside a card that is not a property is counted and passed over.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/input.h"

namespace pelm::exchange {

struct VcardProperty {
  int line = 0;
  std::string name;  // in capitals, without its group
  // Parameter names in capitals, values as written without their quotes. A
  // bare parameter is an ENCODING when it names one, else a TYPE.
  std::vector<std::pair<std::string, std::string>> params;
  std::string value;    // as UTF-8, quoted-printable decoded; escapes still in it
  bool binary = false;  // BASE64: a picture, a sound or a key

  // The value of the first parameter of that name; "" without one.
  std::string Param(std::string_view name) const;
  // Every TYPE, from every TYPE parameter and list, in small letters.
  std::vector<std::string> Types() const;
};

struct Vcard {
  int line = 0;  // of its BEGIN line
  // Its lines from BEGIN to END as the file has them (blank lines left
  // out), each ended by CR LF: the card kept whole.
  std::string text;
  std::string version;
  std::vector<VcardProperty> properties;
  int unreadable = 0;  // lines that are no property
};

class VcardReader {
 public:
  // With `properties` false only the structure is read: the cards come
  // back with their lines but without their properties.
  explicit VcardReader(std::istream& in, bool properties = true) : lines_(in), properties_(properties) {}
  bool Next(Vcard& card);
  const std::string& error() const { return error_; }

 private:
  bool NextPhysical(std::string& line);
  bool Fail(std::string message);

  LineReader lines_;
  bool properties_;
  std::string ahead_;
  bool have_ahead_ = false;
  std::string error_;
};

// A text value with its escapes resolved: "\n" or "\N" a line end, "\,"
// ",", "\;" ";", "\\" "\".
std::string Unescape(std::string_view value);
// The parts of a value between the `separator`s that are not escaped, each
// unescaped: the fields of N and ADR (";"), the items of a list (",").
std::vector<std::string> SplitValue(std::string_view value, char separator);

// --- Writing -----------------------------------------------------------------

// A text as a value: backslash, line end and comma escaped, and the
// semicolon too when `compound` (a field of N, ADR, ORG).
std::string Escape(std::string_view text, bool compound = false);
// The content line folded at 75 octets (never inside a UTF-8 character),
// with its CR LF.
std::string Folded(std::string_view line);

}  // namespace pelm::exchange
