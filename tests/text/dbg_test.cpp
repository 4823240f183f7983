/*
 * Checks what dbg writes to standard output by capturing descriptor 1 around each call: how each
 * argument type is formatted, that wide text is written as an address, and that calls from several
 * threads never split one another's output.
 */
#include "text/stringf.h"

#include "stdout_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>

namespace pixlib {
namespace {

using testing_support::StdoutCapture;

// The capture ends inside text(), before the file is read, so only what calls wrote is returned.
std::string written(const std::function<void()> &calls) {
  StdoutCapture capture;
  calls();
  return capture.text();
}

// Bools, including vector<bool> elements, print as 1 or 0; floating values get six significant
// digits (1234567.0 gives "1.23457e+06"); a null narrow pointer prints nothing; a std::string
// stops at its first zero byte ("ab\0cd" gives "ab"); null wide and void pointers print "0".
TEST(Dbg, WritesEachTypeAsTheStreamFormatsIt) {
  std::vector<bool> flags = {true, false};
  const char *nullText = nullptr;
  char *nullMutable = nullptr;
  const unsigned char bytes[] = {'x', 'y', 0};
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[] { dbg(true); }, "1"},
      {[] { dbg(false); }, "0"},
      {[&] { dbg(flags[0]); }, "1"},
      {[&] { dbg(flags[1]); }, "0"},
      {[] { dbg('A'); }, "A"},
      {[] { dbg(static_cast<unsigned char>('B')); }, "B"},
      {[] { dbg(3.0); }, "3"},
      {[] { dbg(0.1f); }, "0.1"},
      {[] { dbg(1.0 / 3); }, "0.333333"},
      {[] { dbg(1234567.0); }, "1.23457e+06"},
      {[] { dbg(-7); }, "-7"},
      {[] { dbg(static_cast<short>(-300)); }, "-300"},
      {[] { dbg(LONG_MIN); }, std::to_string(LONG_MIN)},
      {[] { dbg(LLONG_MIN); }, "-9223372036854775808"},
      {[] { dbg(UINT_MAX); }, "4294967295"},
      {[] { dbg(static_cast<unsigned short>(65535)); }, "65535"},
      {[] { dbg(ULLONG_MAX); }, "18446744073709551615"},
      {[] { dbg("text"); }, "text"},
      {[&] { dbg(nullText); }, ""},
      {[&] { dbg(nullMutable); }, ""},
      {[&] { dbg(static_cast<const unsigned char *>(bytes)); }, "xy"},
      {[] { dbg(std::string("ab\0cd", 5)); }, "ab"},
      {[] { dbg(static_cast<const wchar_t *>(nullptr)); }, "0"},
      {[] { dbg(static_cast<void *>(nullptr)); }, "0"},
      {[] {
         // Successive calls add no separators, so four calls come out as one run of text.
         dbg("\n");
         dbg("cmd");
         dbg(": ");
         dbg(std::string("ffmpeg -i \"a b.jpg\" out.jpg"));
       },
       "\ncmd: ffmpeg -i \"a b.jpg\" out.jpg"},
  };
  // The index names the failing case, as the lambdas themselves cannot be printed.
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(written(cases[i].first), cases[i].second) << "case " << i;
}

// A wide pointer is written as "0x" and hex digits; parsing them in base 16 must give back the
// pointer's own value.
TEST(Dbg, WideTextWritesItsAddress) {
  const wchar_t *wide = L"wide";
  const std::string out = written([&] { dbg(wide); });
  ASSERT_EQ(out.substr(0, 2), "0x");
  EXPECT_EQ(std::strtoull(out.c_str() + 2, nullptr, 16), reinterpret_cast<std::uintptr_t>(wide));
}

// Four threads each write 200 lines of 300 copies of their own letter; every line must hold one
// letter only and all 800 must arrive.
TEST(Dbg, CallsFromManyThreadsStayWhole) {
  constexpr int kThreads = 4;
  constexpr int kCalls = 200;
  const std::string out = written([] {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([t] {
        const std::string line = std::string(300, static_cast<char>('a' + t)) + "\n";
        for (int i = 0; i < kCalls; ++i)
          dbg(line);
      });
    for (std::thread &thread : threads)
      thread.join();
  });
  int lines = 0;
  // The ASSERT_NE requires the output to end with a newline, and each pass counts one line.
  for (std::size_t start = 0; start < out.size(); ++lines) {
    const std::size_t end = out.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = out.substr(start, end - start);
    ASSERT_EQ(line, std::string(300, line[0])) << "line " << lines << " was cut into";
    start = end + 1;
  }
  EXPECT_EQ(lines, kThreads * kCalls);
}

} // namespace
} // namespace pixlib
