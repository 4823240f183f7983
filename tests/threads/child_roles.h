// The test program re-run as a child: `<program> --child=ROLE ARGS...` does
// what ROLE says (see child_roles.cpp) and ends before GoogleTest starts.
#pragma once

#include <string>

namespace child {

/// The running test program's full path.
std::string program();

/// A command line that runs this program in `role`, with `args` appended as
/// they are (already quoted where needed).
std::string command(const std::string &role, const std::string &args = "");

/// Size of the output of the "big" role.
inline constexpr std::size_t kBigSize = 100000;

/// The byte at `i` of the "big" role's output.
inline char bigByte(std::size_t i) { return static_cast<char>('A' + i % 23); }

} // namespace child
