// What the fuzz runs do with arbitrary bytes: open them as a memory archive,
// list every entry and extract each to memory.
#pragma once

#include "unzip/unzip.h"

#include <cstddef>
#include <vector>

namespace pixlib::testing {

/// Runs the reader over `data`; returns every result code it gave, in order.
std::vector<ZRESULT> exerciseArchive(const unsigned char *data, std::size_t size);

} // namespace pixlib::testing
