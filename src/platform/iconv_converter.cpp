// iconv in the C.UTF-8 locale.
#include "platform/iconv_converter.h"

#include <locale.h>

#include <cerrno>

namespace pelm::platform {
namespace {

// The C.UTF-8 locale, made once; null where the system lacks it (the
// conversion then runs in the thread's own locale).
locale_t CUtf8Locale() {
  static const locale_t locale = [] {
    locale_t l = ::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (l == static_cast<locale_t>(0)) l = ::newlocale(LC_ALL_MASK, "C.utf8", static_cast<locale_t>(0));
    return l;
  }();
  return locale;
}

// Switches the calling thread to C.UTF-8 while it lives.
class InCUtf8 {
 public:
  InCUtf8() {
    if (locale_t l = CUtf8Locale(); l != static_cast<locale_t>(0)) previous_ = ::uselocale(l);
  }
  ~InCUtf8() {
    if (previous_ != static_cast<locale_t>(0)) ::uselocale(previous_);
  }
  InCUtf8(const InCUtf8&) = delete;
  InCUtf8& operator=(const InCUtf8&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(0);
};

// The length of the UTF-8 character that `in` starts with, 1 when it
// starts none.
std::size_t Utf8Length(const char* in, std::size_t available) {
  const auto lead = static_cast<unsigned char>(in[0]);
  std::size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
  if (lead >= 0xF5 || length > available) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(in[i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

}  // namespace

IconvConverter::IconvConverter(const std::string& to, const std::string& from)
    : cd_(::iconv_open(to.c_str(), from.c_str())) {
  std::string upper;
  for (char c : from) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  from_utf8_ = upper == "UTF-8" || upper == "UTF8";
}

IconvConverter::~IconvConverter() {
  if (ok()) ::iconv_close(cd_);
}

void IconvConverter::Reset() {
  pending_.clear();
  if (ok()) ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
}

void IconvConverter::Convert(std::string_view in, std::string& out, bool last) {
  if (!ok()) {
    out.append(in.size(), '?');
    return;
  }
  std::string joined;
  if (!pending_.empty()) {
    joined = pending_ + std::string(in);
    pending_.clear();
    in = joined;
  }
  InCUtf8 locale;
  char* ip = const_cast<char*>(in.data());
  std::size_t il = in.size();
  char buffer[4096];
  while (il > 0) {
    char* op = buffer;
    std::size_t ol = sizeof buffer;
    const std::size_t r = ::iconv(cd_, &ip, &il, &op, &ol);
    const int error = errno;
    out.append(buffer, static_cast<std::size_t>(op - buffer));
    if (r != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    if (error == EINVAL && !last) {
      pending_.assign(ip, il);
      return;
    }
    // A byte that starts no character of the source set, a character the
    // target cannot take, or a character cut off at the very end.
    out.push_back('?');
    const std::size_t skip = from_utf8_ && error == EILSEQ ? Utf8Length(ip, il) : 1;
    ip += skip;
    il -= skip;
  }
  if (last) {
    char* op = buffer;
    std::size_t ol = sizeof buffer;
    ::iconv(cd_, nullptr, nullptr, &op, &ol);  // the closing shift sequence of a stateful set
    out.append(buffer, static_cast<std::size_t>(op - buffer));
  }
}

}  // namespace pelm::platform
