#include "text/stringf.h"

#include <gtest/gtest.h>

#include <memory>

namespace pixlib {
namespace {

std::string convert(const std::string &text, unsigned from, unsigned to) {
  const std::unique_ptr<char[]> result(stringConv(text.c_str(), from, to));
  return result.get();
}

TEST(StringConv, ConvertsBetweenCodePages) {
  struct Case {
    std::string text;
    unsigned from, to;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Привет", 65001, 1251, "\xCF\xF0\xE8\xE2\xE5\xF2"},
      {"\xCF\xF0\xE8\xE2\xE5\xF2", 1251, 65001, "Привет"},
      {"é€", 65001, 1252, "\xE9\x80"},
      {"\xE9\x80", 1252, 65001, "é€"},
      {"plain", 65001, 65001, "plain"},
      {"", 1251, 65001, ""},
      // Characters the target lacks become its default character.
      {"a日本b", 65001, 1251, "a??b"},
      // Input that does not decode becomes U+FFFD, then goes on.
      {"a\xFF"
       "b",
       65001, 65001,
       "a\xEF\xBF\xBD"
       "b"},
      {"a\xD0", 65001, 65001, "a\xEF\xBF\xBD"},
      {"a\xFF"
       "b",
       65001, 1251, "a?b"},
      // A code page the system does not know gives an empty text.
      {"abc", 4242, 65001, ""},
      {"abc", 65001, 4242, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(convert(c.text, c.from, c.to), c.expected)
        << c.from << " -> " << c.to << " of \"" << c.text << "\"";
}

} // namespace
} // namespace pixlib
