// The number templates of the screens and reports: a text with one digit
// field, a run of "#" optionally ended by a comma.
#pragma once

#include <string>
#include <string_view>

namespace pelm {

// Prints the template with `n` in its digit field: each "#" is one digit
// position, the number right-aligned and blank filled; a comma ending the
// field adds one position and puts a comma between each group of three
// digits. "##" prints 5 as " 5"; "####," prints 1234 as "1,234". A number
// too wide for its field is printed whole rather than cut. A template
// without a digit field is returned unchanged.
std::string FormatNumber(std::string_view templ, long long n);

}  // namespace pelm
