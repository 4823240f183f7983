// New files under names nobody else has.
#pragma once

#include <string>

namespace pixlib {

/// Creates a new, empty file named `stem`, some digits, then `suffix`, with
/// the permissions a new file gets (0666 less the umask). It is made
/// exclusively and without following links, so nothing planted under such
/// a name is ever written through. Returns its name, or an empty string
/// with errno set when the folder will not take it.
std::string createNewFile(const std::string &stem, const std::string &suffix);

} // namespace pixlib
