// ErrorExit on the X display: the alert must be on the screen, captioned
// "Error", and closing it must end the process with code 1.
#include "child_roles.h"

#include "threads/threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

using namespace pixlib;

namespace {

std::string firstWindowNamed(const std::string &title) {
  for (int tries = 0; tries < 400; ++tries) {
    std::string ids = exec(("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null").c_str());
    if (!ids.empty())
      return ids.substr(0, ids.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

TEST(ErrorExit, ShowsAnAlertCaptionedErrorThenExitsWithOne) {
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "needs an X display";
  std::string command = child::command("pipe", "pixamp-no-such-program") + " 2>&1; echo \"code=$?\"";
  auto failing = std::async(std::launch::async, [command] { return exec(command.c_str()); });

  std::string box = firstWindowNamed("Error");
  ASSERT_FALSE(box.empty()) << "no window captioned Error";
  EXPECT_EQ(failing.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout); // the box waits
  // Xvfb has no window manager: the pointer gives the keyboard focus.
  exec(("xdotool mousemove --window " + box + " 10 10 windowfocus --sync " + box + " key Return").c_str());
  ASSERT_EQ(failing.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(failing.get(), "code=1\n"); // nothing went to standard error
}

// Where the alert cannot be shown, standard error carries the message: on
// the main thread without a display, and from a worker (which never calls
// FLTK) when no event loop takes the alert up within five seconds.
TEST(ErrorExit, WithoutAWindowToShowItGoesToStandardErrorAndExitsWithOne) {
  const std::pair<const char *, const char *> cases[] = {{"DISPLAY= ", "pipe"}, {"", "pipe-thread"}};
  for (const auto &[environment, role] : cases) {
    std::string out =
        exec((environment + child::command(role, "pixamp-no-such-program") + " 2>&1; echo \" code=$?\"").c_str());
    EXPECT_NE(out.find("Error: CreateProcess failed"), std::string::npos) << role << ": " << out;
    EXPECT_NE(out.find(" code=1\n"), std::string::npos) << role << ": " << out;
  }
}

} // namespace
