// fileDialog on the X display, driven from outside with xdotool the way a
// person would: a copy of this program shows the dialog and prints what it
// returned. Works with GTK's chooser and with FLTK's own.
#include "files/filesystem.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <thread>
#include <unistd.h>

using namespace pixlib;
using testing_support::shellQuote;
namespace fs = std::filesystem;

namespace {

constexpr const char *kTitle = "Pick a test file";

// In the dialog role the program shows one dialog, prints its result in
// brackets and ends before GoogleTest starts.
const bool kDialogRole = [] {
  const char *folder = std::getenv("PIXAMP_DIALOG_FOLDER");
  if (!folder)
    return false;
  if (std::getenv("PIXAMP_DIALOG_FLTK_CHOOSER"))
    Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
  std::cout << "[" << fileDialog(kTitle, "Text files\t*.{txt,text}", folder) << "]" << std::flush;
  std::_Exit(0);
}();

std::string run(const std::string &command) { return testing_support::commandOutput(command + " 2>/dev/null"); }

// The dialog's window, once it is on the screen.
std::string waitForDialog() {
  for (int tries = 0; tries < 400; ++tries) {
    std::string id = run(std::string("xdotool search --onlyvisible --name '^") + kTitle + "$'");
    if (!id.empty())
      return id.substr(0, id.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

// What picks `file` in the dialog `window`: GTK's chooser opens its location
// field on "/" and takes the whole path; FLTK's own completes what is typed
// in its name field, so it gets the name relative to the start folder.
std::vector<std::string> stepsToPick(const std::string &window, const fs::path &file) {
  bool fltk = run("xprop -id " + window + " WM_CLASS").find("\"FLTK\"") != std::string::npos;
  return {"type --delay 30 " + shellQuote(fltk ? file.filename().string() : file.string()), "key Return"};
}

// Shows the dialog in a copy of this program, gives its window the xdotool
// steps that `act` makes for it, with a pause before each (the choosers
// complete typed names as they go), and returns what the copy printed.
std::string dialogResult(const fs::path &home, const fs::path &folder, bool fltkChooser,
                         const std::function<std::vector<std::string>(const std::string &window)> &act) {
  std::string command = "HOME=" + shellQuote(home.string()) + " PIXAMP_DIALOG_FOLDER=" + shellQuote(folder.string()) +
                        (fltkChooser ? " PIXAMP_DIALOG_FLTK_CHOOSER=1 " : " ") +
                        shellQuote(fs::read_symlink("/proc/self/exe").string());
  auto shown = std::async(std::launch::async, [command] { return testing_support::commandOutput(command); });
  std::string window = waitForDialog();
  EXPECT_FALSE(window.empty()) << "no dialog on the screen";
  if (!window.empty()) {
    // Xvfb has no window manager: the pointer gives the keyboard focus.
    run("xdotool mousemove --window " + window + " 20 20 windowfocus --sync " + window);
    for (const std::string &step : act(window)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      run("xdotool " + step);
    }
  }
  if (shown.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    run("xdotool search --name '^" + std::string(kTitle) + "$' windowkill");
    return "(the dialog did not close)";
  }
  return shown.get();
}

class FileDialog : public testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "needs an X display";
    fs::create_directories(home_ / ".local" / "share"); // GTK wants it
    fs::create_directories(folder_);
    testing_support::writeFile(folder_ / "pick me.txt", "x");
  }
  testing_support::TempDir dir_;
  fs::path home_ = dir_ / "home";
  fs::path folder_ = dir_ / "start folder";
};

TEST_P(FileDialog, ReturnsThePickedFilesFullPath) {
  const fs::path file = folder_ / "pick me.txt";
  std::string result =
      dialogResult(home_, folder_, GetParam(), [&](const std::string &window) { return stepsToPick(window, file); });
  EXPECT_EQ(result, "[" + file.string() + "]");
}

// Names are bytes: one that is not UTF-8 cannot be typed, so it is picked
// from the list, and the chooser's answer must still name that very file.
TEST_P(FileDialog, ReturnsANameThatIsNotUtf8AsItIs) {
  const fs::path folder = dir_ / "latin1";
  fs::create_directories(folder);
  const fs::path file = folder / "f\xe9rias \xff.txt";
  testing_support::writeFile(file, "x");
  std::string result = dialogResult(home_, folder, GetParam(), [&](const std::string &window) {
    bool fltk = run("xprop -id " + window + " WM_CLASS").find("\"FLTK\"") != std::string::npos;
    // The only file of the start folder: first in the list, or completed
    // from its first letter.
    return fltk ? std::vector<std::string>{"type f", "key Return"}
                : std::vector<std::string>{"key Home", "key Return"};
  });
  EXPECT_EQ(result, "[" + file.string() + "]");
}

TEST_P(FileDialog, CancelGivesAnEmptyString) {
  EXPECT_EQ(dialogResult(home_, folder_, GetParam(), [](const std::string &) { return std::vector<std::string>{"key Escape"}; }), "[]");
}

INSTANTIATE_TEST_SUITE_P(Choosers, FileDialog, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "Fltk" : "Native"; });

} // namespace
