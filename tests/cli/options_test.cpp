// The command line: what it accepts, and the status for what it refuses.
#include "options.h"

#include "stdout_capture.h"

#include <gtest/gtest.h>

namespace {

// One parseOptions call's results: its return status, the filled options, and what it printed to
// standard output.
struct Parsed {
  int status;
  Options options;
  std::string out; ///< what went to standard output
};

// Prepends the program name as argv[0]. No trailing null is pushed because argc is passed. The
// char pointers point into args, which outlives the call. Standard error is captured and thrown
// away so that refusals stay out of the test log, while standard output is kept for the version
// check.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "pixamp-cli");
  std::vector<char *> argv;
  for (std::string &arg : args)
    argv.push_back(arg.data());
  Parsed parsed;
  testing::internal::CaptureStderr();
  testing_support::StdoutCapture out;
  parsed.status = parseOptions(static_cast<int>(argv.size()), argv.data(), parsed.options);
  parsed.out = out.text();
  testing::internal::GetCapturedStderr();
  return parsed;
}

TEST(ParseOptions, TakesThePictureThenTheMp3s) {
  const Parsed plain = parse({"sun.jpg", "a.mp3", "b.mp3"});
  // A status of -1 means the line was accepted and the program should go on. The defaults are 2
  // jobs and every flag off.
  EXPECT_EQ(plain.status, -1);
  EXPECT_EQ(plain.options.picture, "sun.jpg");
  EXPECT_EQ(plain.options.mp3s, (std::vector<std::string>{"a.mp3", "b.mp3"}));
  EXPECT_EQ(plain.options.jobs, 2);
  EXPECT_FALSE(plain.options.exact || plain.options.overwrite || plain.options.json);
  EXPECT_EQ(plain.options.album, "");

  const Parsed all = parse({"-j", "3", "--exact", "-y", "--json", "--album", "out.mp4", "sun.jpg", "a.mp3"});
  EXPECT_EQ(all.status, -1);
  EXPECT_EQ(all.options.jobs, 3);
  EXPECT_TRUE(all.options.exact && all.options.overwrite && all.options.json);
  EXPECT_EQ(all.options.album, "out.mp4");

  // After "--", names beginning with a dash are taken as files, not options.
  const Parsed dashed = parse({"--", "-sun.jpg", "-a.mp3"});
  EXPECT_EQ(dashed.status, -1);
  EXPECT_EQ(dashed.options.picture, "-sun.jpg");
  EXPECT_EQ(dashed.options.mp3s, std::vector<std::string>{"-a.mp3"});
}

TEST(ParseOptions, GivesTheStatusForWhatItRefuses) {
  // 0 is the status for help and version, and 64 for every refused line. The jobs cases show that
  // both 0 and 17 are refused, as is a non-number. "--album sun.jpg" consumes the picture as the
  // album name, which leaves too few files.
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"--help"}, 0},
      {{"--version"}, 0},
      {{}, 64},
      {{"sun.jpg"}, 64},
      {{"--jobs", "0", "sun.jpg", "a.mp3"}, 64},
      {{"--jobs", "17", "sun.jpg", "a.mp3"}, 64},
      {{"--jobs", "two", "sun.jpg", "a.mp3"}, 64},
      {{"--album", "sun.jpg"}, 64},
      {{"--frobnicate", "sun.jpg", "a.mp3"}, 64},
  };
  for (const auto &[args, status] : cases)
    EXPECT_EQ(parse(args).status, status) << testing::PrintToString(args);
}

// The version line goes to standard output with a trailing newline.
TEST(ParseOptions, PrintsTheVersion) { EXPECT_EQ(parse({"--version"}).out, "pixamp-cli 0.9\n"); }

} // namespace
