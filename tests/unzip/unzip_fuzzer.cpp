// libFuzzer entry: the same run over arbitrary bytes as the test suite's
// bounded mutation loop.
#include "archive_exerciser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  pixlib::testing::exerciseArchive(data, size);
  return 0;
}
