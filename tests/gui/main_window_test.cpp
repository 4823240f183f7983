// Runs the converter's real start-up under X and reads back what it put on
// its widgets for each locale.
#include "pixamp.h"

#include "test_support.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using testing_support::EnvGuard;

namespace {

// What readAndClose copies from the window: its title and geometry, the labels of its three
// children in order, whether the first child is active, and the window itself, so startUnder can
// delete it.
struct Shown {
  std::string title, mainButton, text, donate;
  int x = 0, y = 0, w = 0, h = 0;
  bool mainButtonActive = false;
  Fl_Window *window = nullptr;
};

// Timeout callback run inside runPixamp's event loop. It takes the first shown window, which must
// have exactly three children, and fills data from it.
void readAndClose(void *data) {
  auto *shown = static_cast<Shown *>(data);
  Fl_Window *w = Fl::first_window();
  if (!w || w->children() != 3) {
    ADD_FAILURE() << "expected the main window with three widgets";
  } else {
    *shown = {w->label(),         w->child(0)->label(), w->child(1)->label(), w->child(2)->label(),
              w->x(),             w->y(),               w->w(),               w->h(),
              w->child(0)->active() != 0, w};
  }
  // The window is hidden even when the check fails, so a wrong window still lets runPixamp return.
  if (w)
    w->hide(); // ends the event loop
}

// Runs the program once under LANG=lang with no arguments besides its name, and returns what its
// window showed.
Shown startUnder(const std::string &lang) {
  // LC_ALL and LC_MESSAGES take precedence over LANG in locale lookup, so both are guarded without
  // a value.
  EnvGuard all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt), l("LANG", lang);
  Shown shown;
  // Queued before runPixamp, so it fires 0.2 seconds into the program's own event loop.
  Fl::add_timeout(0.2, readAndClose, &shown);
  char name[] = "pixamp";
  char *argv[] = {name, nullptr};
  EXPECT_EQ(runPixamp(1, argv), 0);
  delete shown.window; // the program keeps its window for life; each run here makes a new one
  shown.window = nullptr;
  return shown;
}

class MainWindow : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "needs an X display";
  }
};

TEST_F(MainWindow, LabelsFollowTheSystemLanguage) {
  const std::string english[] = {"Go MP3 to youtube Video",
                                 "Convert photos and mp3 to youtube video \nsimply and effectively",
                                 "Donate please"};
  const std::string portuguese[] = {"Converter MP3 para youtube Video",
                                    "Converta fotos em video para o youtube\n de forma simples e eficaz",
                                    "Donativo por favor"};
  const struct {
    const char *lang;
    const std::string *texts;
  } cases[] = {{"pt_BR.UTF-8", portuguese}, {"pt_PT.UTF-8", portuguese}, {"en_US.UTF-8", english},
               {"pt_AO.UTF-8", english},    {"C", english}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lang);
    Shown s = startUnder(c.lang);
    EXPECT_EQ(s.title, " Pixamp 0.9");
    EXPECT_EQ(s.mainButton, c.texts[0]);
    EXPECT_EQ(s.text, c.texts[1]);
    EXPECT_EQ(s.donate, c.texts[2]);
    EXPECT_TRUE(s.mainButtonActive);
  }
}

TEST_F(MainWindow, IsCentredByIntegerHalves) {
  Shown s = startUnder("en_US.UTF-8");
  EXPECT_EQ(s.w, 270);
  EXPECT_EQ(s.h, 150);
  // Each half is rounded down before the subtraction: on a screen 1366 pixels wide, x is 683 - 135
  // = 548.
  EXPECT_EQ(s.x, Fl::w() / 2 - 270 / 2);
  EXPECT_EQ(s.y, Fl::h() / 2 - 150 / 2);
}

} // namespace
