// The system's narrow encoding on a Linux desktop.
#include "text/stringf.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace pixlib {
namespace {

using testing_support::EnvGuard;

// The directory listing hands over names in the system's narrow encoding and
// expects UTF-8 back; on this desktop the names are UTF-8 whatever the locale
// says, so they must come through unchanged.
TEST(StringConv, SystemEncodingGivesUtf8NamesBackUnchanged) {
  for (const char *locale : {"C", "POSIX", "C.UTF-8", "xx_YY.NOT-GENERATED"}) {
    EnvGuard guard("LC_ALL", locale);
    const std::unique_ptr<char[]> result(stringConv("Привет, ação.mp3", 0, 65001));
    EXPECT_EQ(std::string(result.get()), "Привет, ação.mp3") << "LC_ALL=" << locale;
  }
}

} // namespace
} // namespace pixlib
