// A name of the schema (a table, a column, an index) as SQL writes it.
// Private to the engine.
#pragma once

#include <string>
#include <string_view>

namespace pelm::engine {

// The name in double quotes, a double quote in it doubled.
inline std::string Quote(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

}  // namespace pelm::engine
