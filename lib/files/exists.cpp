/*
 * Reports whether anything exists at a path, through Boost.Filesystem.
 */
#include "files/filesystem.h"

#include <boost/filesystem/operations.hpp>

namespace pixlib {

bool fileExits(std::string path) { return boost::filesystem::exists(boost::filesystem::path(path)); }

} // namespace pixlib
