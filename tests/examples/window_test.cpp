// The music library demo's window in this process, used by a person through
// xdotool while FLTK's loop runs here: a search with a quote in it, rows
// picked into the queue and moved there, a pasted search. The window is
// photographed for the documentation when a screenshot folder is set.
#include "library.h"
#include "library_window.h"

#include "notes_table.h"
#include "screen.h"
#include "test_support.h"

// Before Xlib's headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/x.H>

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

namespace music {
namespace {

namespace fs = std::filesystem;
using namespace pixlib::screen;
using testing_support::commandOutput;
using testing_support::shellQuote;
using testing_support::TempDir;

// A browser line as it reads on the screen: after the "@." that ends its
// (no) format codes.
std::string shownText(const char *line) {
  const std::string text = line ? line : "";
  return text.rfind("@.", 0) == 0 ? text.substr(2) : text;
}

class DemoWindow : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "needs an X display";
    fl_open_display(); // the browsers measure their lines with the display's fonts
  }
  void TearDown() override { closeWindow(); }

  // The hidden window's last requests are sent at once: no event loop runs
  // here between sessions to send them, and a window left on the screen
  // would take the place of the next one.
  void closeWindow() {
    window.reset();
    if (fl_display)
      XSync(fl_display, False);
  }

  void show(Library opened) {
    ASSERT_EQ(opened.problem(), "");
    closeWindow();
    library.emplace(std::move(opened));
    window = std::make_unique<LibraryWindow>(library->db(), *library->view(), library->title());
  }

  Library notes() {
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open((dir / "notes.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, kNotesTable, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    return Library::open((dir / "notes.db").string());
  }

  // Column 1 of the rows the search list shows: the track title, or the
  // table's first column.
  std::vector<std::string> listed() const {
    std::vector<std::string> texts;
    for (const auto &row : window->panel->results[0])
      texts.push_back(row[1]);
    return texts;
  }
  std::vector<std::string> queued() const {
    std::vector<std::string> texts;
    for (int line = 1; line <= window->queue->size(); ++line)
      texts.push_back(shownText(window->queue->text(line)));
    return texts;
  }
  std::vector<std::string> detailed(int column) const {
    std::vector<std::string> texts;
    for (int row = 0; row < window->details->sqt->nrows; ++row)
      texts.push_back(window->details->sqt->getAsChar(column, row));
    return texts;
  }

  void clickSearchBox() {
    move(window->panel->search->x() + 100, window->panel->search->y() + 10);
    click();
  }
  void clickMiddle(const Fl_Widget *widget) {
    move(widget->x() + widget->w() / 2, widget->y() + widget->h() / 2);
    click();
  }
  void typeText(const std::string &text) { type(shellQuote(text)); }

  // The window as it shows now, into the screenshot folder when one is set.
  void screenshot(const std::string &name) {
    const fs::path folder = SCREENSHOTS;
    if (folder.empty())
      return;
    fs::create_directories(folder);
    int x = 0, y = 0, w = 0, h = 0;
    onMain([&] {
      Fl::flush();
      XSync(fl_display, False); // drawn before another client reads the screen
      x = window->x();
      y = window->y();
      w = window->w();
      h = window->h();
    });
    const fs::path picture = folder / name;
    const std::string command = "ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size " + std::to_string(w) +
                                "x" + std::to_string(h) + " -i " + std::getenv("DISPLAY") + "+" + std::to_string(x) +
                                "," + std::to_string(y) + " -frames:v 1 " + shellQuote(picture.string());
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(fs::is_regular_file(picture) && fs::file_size(picture) > 0) << picture;
  }

  TempDir dir;
  std::optional<Library> library;
  std::unique_ptr<LibraryWindow> window;
};

TEST_F(DemoWindow, ASearchWithAQuoteFindsItsRowsAndEnterQueuesThem) {
  const struct {
    const char *what;
    std::function<Library()> open;
    std::string typed;
    std::vector<std::string> found;
    const char *screenshot;
  } cases[] = {
      {"the music sample",
       [] { return Library::sample(); },
       "Don't",
       {"Don't Wait Up", "Don't Look Down"},
       "music-library.png"},
      {"another database", [&] { return notes(); }, "it's", {"It's raining again", "it's fine"}, "sqlite-table.png"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    show(c.open());
    session(*window, [&] {
      clickSearchBox();
      typeText(c.typed);
      locked([&] {
        EXPECT_EQ(window->panel->search->value(), c.typed);
        EXPECT_EQ(listed(), c.found);
        EXPECT_EQ(window->panel->list->size(), static_cast<int>(c.found.size()));
        EXPECT_STREQ(window->found->label(), "Found 2 rows.");
      });
      key("Return");
      key("Down");
      key("Return");
      locked([&] {
        EXPECT_EQ(queued(), c.found);
        EXPECT_EQ(detailed(0), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(detailed(1), c.found);
      });
      screenshot(c.screenshot);
    });
  }
}

TEST_F(DemoWindow, DraggingAQueueLineMovesItsRowInTheGrid) {
  show(Library::sample());
  session(*window, [&] {
    clickSearchBox();
    typeText("'");
    for (const char *k : {"Return", "Down", "Return", "Down", "Return"})
      key(k);
    locked([&] {
      EXPECT_EQ(queued(), (std::vector<std::string>{"Don't Wait Up", "It's Only Rain", "The Landlord's Daughter"}));
    });

    // Line 1 is carried down to line 3, one line at a time.
    pixlib::MyBrowser &queue = *window->queue;
    const int x = queue.x() + 60;
    move(x, lineCentre(queue, 1));
    press();
    move(x, lineCentre(queue, 1) + 2);
    move(x, lineCentre(queue, 2));
    move(x, lineCentre(queue, 3));
    release();
    const std::vector<std::string> moved = {"It's Only Rain", "The Landlord's Daughter", "Don't Wait Up"};
    locked([&] {
      EXPECT_EQ(queued(), moved);
      EXPECT_EQ(queue.values, (std::vector<int>{6, 13, 1})) << "the identifiers moved with their lines";
      EXPECT_EQ(queue.val(3), 1);
      EXPECT_EQ(detailed(1), moved);
      EXPECT_EQ(detailed(0), (std::vector<std::string>{"1", "2", "3"}));
    });

    clickMiddle(window->clearQueue);
    locked([&] {
      EXPECT_EQ(queue.size(), 0);
      EXPECT_EQ(window->details->sqt->nrows, 0);
      EXPECT_EQ(window->details->rows(), 0);
      EXPECT_EQ(window->details->cols(), 6) << "the grid keeps its columns";
    });
  });
}

TEST_F(DemoWindow, PastedTextIsSearchedForByItsFirstLine) {
  show(Library::sample());
  session(*window, [&] {
    onMain([] {
      const std::string copied = "harbour\nsecond line";
      Fl::copy(copied.c_str(), static_cast<int>(copied.size()), 1);
    });
    clickMiddle(window->paste);
    // The box's callback runs from the event loop, after the paste.
    EXPECT_TRUE(waitFor(
        [&] {
          bool searched = false;
          locked([&] { searched = window->panel->search->value() == std::string("harbour"); });
          return searched;
        },
        std::chrono::seconds(10)));
    locked([&] {
      EXPECT_EQ(listed(), (std::vector<std::string>{"Harbour Lights", "Low Tide", "Don't Look Down", "Gulls"}));
      EXPECT_STREQ(window->found->label(), "Found 4 rows.");
      EXPECT_STREQ(window->dropBox->event_text(), "harbour\nsecond line");
    });

    // Typing goes on from the pasted text.
    clickSearchBox();
    key("End");
    typeText("s");
    locked([&] {
      EXPECT_EQ(window->panel->typed, "harbours");
      EXPECT_EQ(listed(), (std::vector<std::string>{"Harbour Lights", "Low Tide", "Don't Look Down", "Gulls"}))
          << "the artist's name";
    });
    typeText("x");
    locked([&] {
      EXPECT_EQ(listed(), std::vector<std::string>{});
      EXPECT_STREQ(window->found->label(), "Found no row.");
    });
  });
}

// The program itself: with nothing on its command line it shows the sample,
// and it ends well when its window is closed.
TEST(DemoProgram, ShowsTheSampleUntilItsWindowCloses) {
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "needs an X display";
  int status = -1;
  std::thread program([&] { status = std::system("timeout 60 " MUSIC_LIBRARY_PROGRAM " >/dev/null 2>&1"); });
  // The dash in the title is left to the pattern: xdotool reads the title
  // in Latin-1.
  std::string id;
  waitFor(
      [&] {
        id = commandOutput("xdotool search --onlyvisible --name '^Music library .* sample$' 2>/dev/null");
        return !id.empty();
      },
      std::chrono::seconds(30));
  id = id.substr(0, id.find('\n'));
  // Escape, unused by the search box, closes the window.
  if (!id.empty()) {
    EXPECT_EQ(std::system(("xdotool mousemove --window " + id + " 100 40 key Escape").c_str()), 0);
  }
  program.join();
  ASSERT_FALSE(id.empty()) << "the window did not show";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace music
