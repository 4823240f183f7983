// The whole conversion as a person does it: the converter's own start-up runs
// in this process under X, xdotool presses its button and types into the
// real file dialogs, the real ffmpeg makes the video, and the test watches
// the widgets, the taskbar signals, the file manager's D-Bus service and the
// files on disk.
#include "pixamp.h"

#include "files/filesystem.h"
#include "serialize/serialize.h"
#include "session_bus.h"
#include "test_support.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::commandOutput;
using testing_support::EnvGuard;
using testing_support::FileManagerService;
using testing_support::LauncherListener;
using testing_support::TempDir;

namespace {

const std::string kTitle = " Pixamp 0.9";

std::string shellQuote(const std::string &s) {
  std::string out = "'";
  for (char c : s)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool succeeds(const std::string &command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Found before any test narrows PATH to keep the encoder out of reach.
const std::string kXdotool = [] {
  std::string path = commandOutput("command -v xdotool");
  return path.substr(0, path.find('\n'));
}();

template <class Predicate> bool waitFor(Predicate done, std::chrono::milliseconds limit) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (done())
      return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

// ---- Driving the program from outside, as a person would

std::string findWindow(const std::string &title) {
  std::string ids = commandOutput(kXdotool + " search --onlyvisible --name " + shellQuote("^" + title + "$") + " 2>/dev/null");
  return ids.substr(0, ids.find('\n'));
}

std::string waitWindow(const std::string &title) {
  std::string id;
  waitFor([&] { return !(id = findWindow(title)).empty(); }, 30s);
  return id;
}

void click(const std::string &window, int x, int y) {
  succeeds(kXdotool + " mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

// Focuses the dialog and presses Escape there; GTK ignores keys sent to a
// window that does not have the focus.
void cancelDialog(const std::string &dialog) {
  succeeds(kXdotool + " mousemove --window " + dialog + " 200 200");
  succeeds(kXdotool + " windowfocus --sync " + dialog);
  succeeds(kXdotool + " key Escape");
}

// Picks `file` in the file dialog titled `title`: Ctrl+L opens GTK's
// location field (FLTK's own chooser has its file name field focused and
// ignores the key), the path is typed, and Return picks in both. A dialog
// that cannot be driven is cancelled, so the program never stays stuck.
bool pickFile(const std::string &title, const fs::path &file) {
  std::string dialog = waitWindow(title);
  if (dialog.empty())
    return false;
  std::this_thread::sleep_for(500ms); // let the chooser settle before typing
  succeeds(kXdotool + " mousemove --window " + dialog + " 200 200");
  succeeds(kXdotool + " windowfocus --sync " + dialog);
  succeeds(kXdotool + " key --clearmodifiers ctrl+l");
  std::this_thread::sleep_for(200ms);
  succeeds(kXdotool + " type --delay 10 " + shellQuote(file.string()));
  std::this_thread::sleep_for(300ms);
  succeeds(kXdotool + " key Return");
  if (waitFor([&] { return findWindow(title).empty(); }, 10s))
    return true;
  cancelDialog(dialog);
  return false;
}

// ---- Watching the program from inside: what its widgets show

struct Look {
  std::string button, text;
  bool buttonActive;
  bool operator==(const Look &o) const { return button == o.button && text == o.text && buttonActive == o.buttonActive; }
};

Fl_Window *mainWindow() {
  for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w))
    if (w->label() && kTitle == w->label())
      return w;
  return nullptr;
}

// The labels of every widget of every other window: message boxes.
std::string otherWindowsText() {
  std::string text;
  for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w)) {
    if (w == mainWindow())
      continue;
    for (int i = 0; i < w->children(); ++i)
      if (w->child(i)->label())
        text += std::string(w->child(i)->label()) + "\n";
  }
  return text;
}

// Samples the main window's widgets every few milliseconds, under FLTK's
// lock as any other thread must, and keeps each distinct look in order.
class Watcher {
public:
  Watcher()
      : thread_([this] {
          while (!stop_) {
            Fl::lock();
            if (Fl_Window *w = mainWindow(); w && w->children() == 3) {
              Look look{w->child(0)->label(), w->child(1)->label(), w->child(0)->active() != 0};
              std::lock_guard<std::mutex> guard(mutex_);
              if (looks_.empty() || !(looks_.back() == look))
                looks_.push_back(look);
            }
            messages_ = otherWindowsText();
            Fl::unlock();
            std::this_thread::sleep_for(5ms);
          }
        }) {}
  ~Watcher() {
    stop_ = true;
    thread_.join();
  }
  std::vector<Look> looks() {
    std::lock_guard<std::mutex> guard(mutex_);
    return looks_;
  }
  std::string messages() {
    std::lock_guard<std::mutex> guard(mutex_);
    return messages_;
  }

private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Look> looks_;
  std::string messages_;
  std::thread thread_;
};

void closeEveryWindow(void *) {
  while (Fl_Window *w = Fl::first_window())
    w->hide();
}

// ---- What ffprobe says of a media file: one key=value map per stream

std::vector<std::map<std::string, std::string>> streams(const fs::path &file) {
  std::string text = commandOutput("ffprobe -v error -show_entries stream=codec_type,codec_name,width,height,sample_rate,"
                            "duration -of default=noprint_wrappers=0 " +
                            shellQuote(file.string()));
  std::vector<std::map<std::string, std::string>> all;
  std::regex entry("([a-z_]+)=(.*)");
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = text.substr(start, end - start);
    std::smatch m;
    if (line == "[STREAM]")
      all.emplace_back();
    else if (!all.empty() && std::regex_match(line, m, entry))
      all.back()[m[1]] = m[2];
  }
  return all;
}

std::map<std::string, std::string> streamOf(const fs::path &file, const std::string &type) {
  for (auto &s : streams(file))
    if (s["codec_type"] == type)
      return s;
  return {};
}

struct Language {
  const char *locale;
  std::string idle, idleText, pictureDialog, mp3Dialog, durationPrefix, positionPrefix, cannotStart, notMade;
};

void PrintTo(const Language &language, std::ostream *os) { *os << language.locale; }

std::ostream &operator<<(std::ostream &os, const Look &look) {
  return os << "[" << look.button << (look.buttonActive ? "" : " (inactive)") << " | " << look.text << "]";
}

const Language kEnglish{"en_US.UTF-8",
                        "Go MP3 to youtube Video",
                        "Convert photos and mp3 to youtube video \nsimply and effectively",
                        "Pick a image to the video",
                        "Pick a mp3 to the video",
                        "Total Duration: ",
                        "\nTotal converted: ",
                        "ffmpeg could not be started",
                        "The video could not be made"};
const Language kPortuguese{"pt_BR.UTF-8",
                           "Converter MP3 para youtube Video",
                           "Converta fotos em video para o youtube\n de forma simples e eficaz",
                           "Escolha uma imagem para o video",
                           "Escolha um mp3 para o video",
                           "Duração total: ",
                           "\nTotal convertido: ",
                           "o ffmpeg não pôde ser iniciado",
                           "Não foi possível fazer o vídeo"};

// One converter session: its start-up runs on this thread, the person on
// another; `act` is what the person does once the window is up.
class Conversion : public ::testing::TestWithParam<Language> {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
      GTEST_SKIP() << "needs an X display and a session bus (scripts/with-display)";
    ASSERT_TRUE(succeeds("ffmpeg -version")) << "ffmpeg must be installed (scripts/install-deps)";
    fs::create_directories(home / ".local" / "share");
    fs::create_directories(pictures);
    fs::create_directories(music);
    // The settings file of this program lies beside it; start from none.
    fs::remove(settingsFile);
  }
  void TearDown() override { fs::remove(settingsFile); }

  void makeMedia(int seconds) {
    ASSERT_TRUE(succeeds("ffmpeg -y -f lavfi -i color=c=orange:s=800x600 -frames:v 1 " + shellQuote(picture.string())));
    ASSERT_TRUE(succeeds("ffmpeg -y -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) +
                         " -ar 44100 -c:a libmp3lame -b:a 64k " + shellQuote(mp3.string())));
  }

  // Runs the converter until the person's `act` returns, then closes it.
  void session(const std::function<void()> &act) {
    EnvGuard lang("LANG", GetParam().locale), all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt),
        homeVar("HOME", home.string()), config("XDG_CONFIG_HOME", std::nullopt);
    std::atomic<bool> ended{false};
    std::thread person([&] {
      act();
      // Whatever state a failed step left behind, the program is brought
      // to an end: open file dialogs are cancelled, every window closed.
      for (int tries = 0; tries < 60 && !ended; ++tries) {
        for (const std::string &title : {GetParam().pictureDialog, GetParam().mp3Dialog})
          if (std::string dialog = findWindow(title); !dialog.empty())
            cancelDialog(dialog);
        Fl::awake(closeEveryWindow, nullptr);
        std::this_thread::sleep_for(500ms);
      }
    });
    char name[] = "pixamp";
    char *argv[] = {name, nullptr};
    runPixamp(1, argv);
    // Start-up took FLTK's lock for the program's life; the program would end
    // here, the test goes on, and the watcher must be able to take it.
    Fl::unlock();
    ended = true;
    person.join();
  }

  // Presses the main button and picks the picture and the MP3.
  void pressAndPick() {
    std::string window = waitWindow(kTitle);
    ASSERT_FALSE(window.empty());
    click(window, 135, 25);
    ASSERT_TRUE(pickFile(GetParam().pictureDialog, picture));
    ASSERT_TRUE(pickFile(GetParam().mp3Dialog, mp3));
  }

  // Presses the button, picks the files and waits until a message box says
  // `expected`; returns what the message boxes said.
  std::string messageAfterPicking(const std::string &expected, std::chrono::seconds limit) {
    std::string shown;
    session([&] {
      watcher.emplace();
      pressAndPick();
      waitFor([&] { return (shown = watcher->messages()).find(expected) != std::string::npos; }, limit);
    });
    return shown;
  }

  bool idleAgain(Watcher &watcher) {
    auto looks = watcher.looks();
    return looks.size() > 1 && looks.back() == Look{GetParam().idle, GetParam().idleText, true};
  }

  TempDir dir;
  fs::path home = dir / "home";
  fs::path pictures = dir / "Pictures" / "sun \"day\"";
  fs::path music = dir / "Music" / "my songs";
  fs::path picture = pictures / "sun \"day\".jpg";
  fs::path mp3 = music / "tune $1 'live'.mp3";
  fs::path video = music / "tune $1 'live'.mp4";
  fs::path temporary = pictures / "sun \"day\".jpgtemp.jpeg";
  std::optional<Watcher> watcher;
  fs::path settingsFile = pixlib::ExtractDirectory(pixlib::AppFullPath(), true) + pixlib::AppName() + ".ini";
};

TEST_P(Conversion, MakesTheVideoBesideTheMp3) {
  makeMedia(120);
  FileManagerService fileManager;
  LauncherListener taskbar;
  session([&] {
    watcher.emplace();
    pressAndPick();
    waitFor([&] { return idleAgain(*watcher); }, 120s);
  });
  const auto looks = watcher->looks();
  watcher.reset();

  // While it worked: the busy button, then the duration and the position.
  bool sawBusy = false, sawProgress = false;
  const std::regex progress(std::regex_replace(GetParam().durationPrefix, std::regex("\n"), "\\n") +
                            "00:02:00" + std::regex_replace(GetParam().positionPrefix, std::regex("\n"), "\\n") +
                            "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]");
  for (const Look &look : looks) {
    if (look.button == "A moment...") {
      sawBusy = true;
      EXPECT_FALSE(look.buttonActive);
      sawProgress |= std::regex_match(look.text, progress);
    }
  }
  EXPECT_TRUE(sawBusy);
  EXPECT_TRUE(sawProgress) << "never showed the duration and a position; what it showed:\n"
                           << ::testing::PrintToString(looks);
  ASSERT_FALSE(looks.empty());
  EXPECT_EQ(looks.back(), (Look{GetParam().idle, GetParam().idleText, true}));

  // The video: H.264 512 wide with an even height, and the MP3's own audio.
  auto picture = streamOf(video, "video"), sound = streamOf(video, "audio"), source = streamOf(mp3, "audio");
  EXPECT_EQ(picture["codec_name"], "h264");
  EXPECT_EQ(picture["width"], "512");
  ASSERT_FALSE(picture["height"].empty());
  EXPECT_EQ(std::stoi(picture["height"]) % 2, 0);
  EXPECT_EQ(sound["codec_name"], source["codec_name"]);
  EXPECT_EQ(sound["sample_rate"], source["sample_rate"]);
  ASSERT_FALSE(sound["duration"].empty());
  EXPECT_NEAR(std::stod(sound["duration"]), std::stod(source["duration"]), 1.0);
  EXPECT_FALSE(fs::exists(temporary));

  // Both folders remembered, ending in the separator.
  std::vector<std::string> remembered;
  pixlib::serializeSaveLoad(settingsFile.string(), remembered, false, false, false);
  EXPECT_EQ(remembered, (std::vector<std::string>{pictures.string() + "/", music.string() + "/"}));

  // The file manager was asked to show the video.
  ASSERT_TRUE(waitFor([&] { return !fileManager.calls().empty(); }, 5s));
  std::string uri = "file://" + dir.path().string() + "/Music/my%20songs/tune%20%241%20%27live%27.mp4";
  EXPECT_EQ(fileManager.calls().front().uris, std::vector<std::string>{uri});

  // The taskbar went busy, then back to no progress.
  auto updates = taskbar.drain();
  ASSERT_GE(updates.size(), 2u);
  EXPECT_EQ(updates.front().uri, "application://pixamp.desktop");
  EXPECT_TRUE(updates.front().visible);
  EXPECT_EQ(updates.front().progress, 0.0) << "the indeterminate form";
  EXPECT_FALSE(updates.back().visible);
}

TEST_P(Conversion, TellsWhenTheEncoderCannotBeStarted) {
  makeMedia(5);
  TempDir emptyPath;
  EnvGuard noEncoder("PATH", emptyPath.path().string());
  FileManagerService fileManager;
  const std::string shown = messageAfterPicking(GetParam().cannotStart, 30s);
  EXPECT_NE(shown.find(GetParam().cannotStart), std::string::npos) << shown;
  EXPECT_NE(shown.find("apt install ffmpeg"), std::string::npos) << shown;
  EXPECT_EQ(watcher->looks().back(), (Look{GetParam().idle, GetParam().idleText, true}));
  EXPECT_FALSE(fs::exists(video));
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_TRUE(fileManager.calls().empty());
}

TEST_P(Conversion, TellsWhenNoVideoWasMade) {
  makeMedia(5);
  testing_support::writeFile(picture, "this is not a picture");
  FileManagerService fileManager;
  const std::string shown = messageAfterPicking(GetParam().notMade, 60s);
  EXPECT_NE(shown.find(GetParam().notMade), std::string::npos) << shown;
  EXPECT_NE(shown.find("temp.jpeg"), std::string::npos) << "the encoder's last words name what it missed:\n" << shown;
  EXPECT_EQ(watcher->looks().back(), (Look{GetParam().idle, GetParam().idleText, true}));
  EXPECT_TRUE(fileManager.calls().empty()) << "no file manager on a video that is not there";
}

INSTANTIATE_TEST_SUITE_P(Languages, Conversion, ::testing::Values(kEnglish, kPortuguese),
                         [](const auto &info) { return std::string(info.param.locale).substr(0, 2); });

} // namespace
