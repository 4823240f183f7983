// Names and tags are bytes: what reaches a terminal, a one-line list or a
// JSON reader is always well formed, and JSON keeps every byte.
#include "json_line.h"
#include "utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8SequenceAt, AcceptsOnlyWellFormedSequences) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"a", 1},
      {"\xC3\xA9", 2},          // é
      {"\xE2\x82\xAC", 3},      // €
      {"\xF0\x9F\x8E\xB5", 4},  // 🎵
      {"\xE9", 0},              // Latin-1 é
      {"\x80", 0},              // a stray continuation byte
      {"\xC0\xAF", 0},          // an overlong "/"
      {"\xE0\x80\xAF", 0},      // an overlong "/" in three bytes
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
      {"\xE2\x82", 0},          // cut short
  };
  for (const auto &[text, length] : cases)
    EXPECT_EQ(utf8SequenceAt(text, 0), length) << testing::PrintToString(text);
}

TEST(OneLine, LeavesNothingATerminalWouldActOn) {
  const std::pair<std::string, std::string> cases[] = {
      {"Song", "Song"},
      {"  two\nlines\r\n", "two lines"},
      {"\x1b[2Jcleared", "[2Jcleared"},
      {"c1 \xC2\x9B" "31m", "c1  31m"}, // the one-byte CSI of C1
      {"f\xe9rias", "f\xEF\xBF\xBDrias"},
      {"caf\xC3\xA9 \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xF0\x9F\x8E\xB5"},
      {"\t\n", ""},
  };
  for (const auto &[text, line] : cases)
    EXPECT_EQ(oneLine(text), line) << testing::PrintToString(text);
}

TEST(JsonString, EscapesWhatJsonNeedsAndKeepsBytesThatAreNotUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain.mp3", R"("plain.mp3")"},
      {"say \"hi\"\\", R"("say \"hi\"\\")"},
      {"tab\tline\n\x01", R"("tab\tline\n\u0001")"},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"f\xe9rias.mp3", R"("f\udce9rias.mp3")"},
      {"\xC3", R"("\udcc3")"},
      {"\xED\xA0\x80", R"("\udced\udca0\udc80")"},
  };
  for (const auto &[bytes, json] : cases)
    EXPECT_EQ(jsonString(bytes), json) << testing::PrintToString(bytes);
}

TEST(JsonObject, KeepsTheMembersInOrder) {
  EXPECT_EQ(jsonObject({{"input", JsonValue::string("a.mp3")},
                        {"exit", JsonValue::number(65LL)},
                        {"start", JsonValue::number(12.3296)}}),
            R"({"input": "a.mp3", "exit": 65, "start": 12.330})");
}

} // namespace
