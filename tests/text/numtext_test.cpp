/*
 * Tests the number-to-text helpers and _snprintf_s by table: each case gives the input, the format
 * and the exact text expected. The _snprintf_s cases also check guard bytes past the buffer.
 * to_string and toChar run on the same float cases, so they must format alike.
 */
#include "text/stringf.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>

namespace pixlib {
namespace {

TEST(NumberText, FormatsFloatsWithTheGivenFormat) {
  struct Case {
    float value;
    const char *format;
    std::string expected;
  };
  // -0.25 is exact in binary, so "%.1f" meets a tie, and the expected "-0.2" takes the even digit.
  const std::vector<Case> cases = {
      {3.0f, "%.1f", "3.0"},         {-0.25f, "%.1f", "-0.2"},
      {1.5f, "%g", "1.5"},           {0.1f, "%.9f", "0.100000001"}, // the float's own value, widened
      {2.5f, "[%6.2f]", "[  2.50]"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(to_string(c.value, c.format), c.expected) << c.format;
    EXPECT_STREQ(toChar(c.value, c.format), c.expected.c_str()) << c.format;
  }
}

TEST(NumberText, LongFloatTextIsCutToItsBuffer) {
  const std::string full = "1000000015047466219876688855040.000000000000000000000000000000";
  // The full text is 62 characters, but both functions keep only its first 39.
  EXPECT_EQ(to_string(1e30f, "%.30f"), full.substr(0, 39));
  EXPECT_EQ(std::string(toChar(1e30f, "%.30f")), full.substr(0, 39));
}

TEST(NumberText, FormatsIntegers) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "0"}, {42, "42"}, {-7, "-7"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
  for (const auto &[value, expected] : cases)
    EXPECT_STREQ(toChar(value), expected.c_str());
}

// The pointer is taken first and read again after another thread has made 1000 calls, so this
// thread's text must not be shared with that thread.
TEST(NumberText, ToCharTextIsNotOverwrittenByAnotherThread) {
  const char *mine = toChar(7);
  std::thread other([] {
    for (int i = 0; i < 1000; ++i)
      toChar(123456 + i);
  });
  other.join();
  EXPECT_STREQ(mine, "7");
}

// Passed as the count, the largest size_t leaves the buffer size as the only limit.
constexpr std::size_t kTruncate = static_cast<std::size_t>(-1);

TEST(SnprintfS, LimitsToCountAndBuffer) {
  struct Case {
    std::size_t bufferSize, count;
    const char *text;
    int result;
    std::string written;
  };
  const std::vector<Case> cases = {
      {4, 10, "abcdef", -1, "abc"},
      {4, 10, "ab", 2, "ab"},
      {4, 4, "abc", 3, "abc"},
      {10, 3, "abc", -1, "ab"}, // a count below the buffer size limits too
      {10, 3, "ab", 2, "ab"},
      {10, kTruncate, "abcdef", 6, "abcdef"},
      {4, kTruncate, "abcd", -1, "abc"},
      {1, 5, "x", -1, ""},
      {8, 8, "", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " into " + std::to_string(c.bufferSize) + ", count " +
                 std::to_string(c.count));
    // Four 0x55 guard bytes follow the buffer and must survive the call.
    std::vector<char> buffer(c.bufferSize + 4, '\x55');
    // At most min(bufferSize, count) - 1 characters are kept, then a terminator, and a longer text
    // returns -1. For example, with buffer 10 and count 3, "abc" keeps "ab" and returns -1.
    EXPECT_EQ(_snprintf_s(buffer.data(), c.bufferSize, c.count, "%s", c.text), c.result);
    EXPECT_EQ(std::string(buffer.data()), c.written);
    for (std::size_t i = c.bufferSize; i < buffer.size(); ++i)
      ASSERT_EQ(buffer[i], '\x55') << "written past the buffer at " << i;
  }
}

TEST(SnprintfS, ZeroSizeWritesNothing) {
  char buffer[2] = {'\x55', '\x55'};
  EXPECT_EQ(_snprintf_s(buffer, 0, kTruncate, "%d", 5), -1);
  EXPECT_EQ(_snprintf_s(buffer, 2, 0, "%d", 5), -1);
  // Checked after both calls, so neither the zero size nor the zero count writes even a
  // terminator.
  EXPECT_EQ(buffer[0], '\x55');
}

TEST(SnprintfS, FormatsItsArguments) {
  char buffer[32];
  EXPECT_EQ(_snprintf_s(buffer, sizeof buffer, kTruncate, "%d-%s-%.2f", 12, "x", 0.5), 9);
  EXPECT_STREQ(buffer, "12-x-0.50");
}

} // namespace
} // namespace pixlib
