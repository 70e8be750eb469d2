#include "platform/charset.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace pelm::platform {

std::optional<std::string> ToUtf8(std::string_view bytes, std::string_view charset) {
  const std::string name(charset);
  iconv_t cd = ::iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::string in(bytes);
  char* from = in.data();
  std::size_t left = in.size();
  char buffer[1024];
  while (left > 0) {
    char* to = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t rc = ::iconv(cd, &from, &left, &to, &room);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    if (rc == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      // An invalid or cut-off sequence: one "?" for its first byte.
      out.push_back('?');
      ++from;
      --left;
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* to = buffer;
  std::size_t room = sizeof buffer;
  ::iconv(cd, nullptr, nullptr, &to, &room);  // the end of a stateful encoding
  out.append(buffer, static_cast<std::size_t>(to - buffer));
  ::iconv_close(cd);
  return out;
}

}  // namespace pelm::platform
