// Cutting texts into lists and back, and trimming their ends.
#pragma once

#include <string>
#include <vector>

namespace pixlib {

/// The pieces of `text` between occurrences of the whole string `delimiter`,
/// left to right. Empty pieces are kept only when `keepEmpty` is true; a
/// delimiter at the very end gives one more, empty piece. An empty delimiter
/// gives the whole text as the one piece.
std::vector<std::string> split(const std::string &text, std::string delimiter, bool keepEmpty);

/// The numbers in decimal with `separator` between them; empty for none.
std::string join(std::vector<int> numbers, std::string separator);

/// The numbers of a comma-separated list, read with atof after trimming
/// blanks, tabs and line ends; empty entries are skipped and an entry that
/// is not a number reads as 0. Trims `text` itself as trim() does.
std::vector<float> numsFromStr(std::string &text);

/// Appends one blank to `text`, then removes every leading and trailing
/// character that is in `set`. The blank stays unless `set` holds a blank.
void trim(std::string &text, std::string set);

/// Removes every leading character of `text` that is in `set`.
void triml(std::string &text, std::string set);

} // namespace pixlib
