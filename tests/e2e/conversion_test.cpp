// The whole conversion as a person does it: the converter's own start-up runs
// in this process under X, xdotool presses its button and types into the
// real file dialogs, the real ffmpeg makes the video, and the test watches
// the widgets, the taskbar signals, the file manager's D-Bus service and the
// files on disk.
#include "pixamp.h"

#include "file_dialog_field.h"
#include "files/filesystem.h"
#include "serialize/serialize.h"
#include "bus_peers.h"
#include "media_streams.h"
#include "scratch_mount.h"
#include "test_support.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::commandOutput;
using testing_support::EnvGuard;
using testing_support::FileManagerService;
using testing_support::LauncherListener;
using testing_support::Mount;
using testing_support::streamOf;
using testing_support::shellQuote;
using testing_support::TempDir;

namespace {

const std::string kTitle = " Pixamp 0.9";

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

// Clicks the button labelled `label` in any of the program's windows (a
// message box's answer), at its place on the screen; false when none shows.
bool clickButton(const std::string &label) {
  int x = -1, y = -1;
  Fl::lock();
  for (Fl_Window *w = Fl::first_window(); w && x < 0; w = Fl::next_window(w))
    for (int i = 0; i < w->children(); ++i)
      if (Fl_Widget *b = w->child(i); b->label() && label == b->label() && b->visible()) {
        x = w->x() + b->x() + b->w() / 2;
        y = w->y() + b->y() + b->h() / 2;
      }
  Fl::unlock();
  return x >= 0 && succeeds(kXdotool + " mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

// Gives `dialog` the keyboard: Xvfb has no window manager, so the pointer
// goes there first, and GTK ignores keys sent to a window without the focus.
void focus(const std::string &dialog) {
  succeeds(kXdotool + " mousemove --window " + dialog + " 200 200");
  succeeds(kXdotool + " windowfocus --sync " + dialog);
}

void cancelDialog(const std::string &dialog) {
  focus(dialog);
  succeeds(kXdotool + " key Escape");
}

// Waits for the dialog titled `title`, lets it settle, gives it the
// keyboard and has `keys` pick in it, as often as `attempts` allows, until it
// closes. A dialog that cannot be driven is cancelled, so the program never
// stays stuck.
bool driveDialog(const std::string &title, std::chrono::milliseconds settle, int attempts,
                 const std::function<void(const std::string &dialog)> &keys) {
  std::string dialog = waitWindow(title);
  if (dialog.empty())
    return false;
  std::this_thread::sleep_for(settle);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    focus(dialog);
    keys(dialog);
    if (waitFor([&] { return findWindow(title).empty(); }, 5s))
      return true;
  }
  cancelDialog(dialog);
  return false;
}

// Picks `file` in the file dialog titled `title`. A "/" opens GTK's
// location field with the start of a path in it whatever the chooser shows
// (Ctrl+L is lost once it remembers its location bar), and is plain text in
// the file name field FLTK's own chooser has focused. It is pressed until the
// field has the focus, since a chooser that has just shown may miss it; then
// the path is typed over it, and once the field holds the path, Return
// picks. A chooser still loading its folder may take the focus back: a
// second try starts over.
bool pickFile(const std::string &title, const fs::path &file) {
  return driveDialog(title, 0ms, 2, [&](const std::string &) {
    auto fieldFocused = [&] { return e2e::focusedNameField(title).has_value(); };
    bool focused = false;
    for (int press = 0; press < 10 && !focused; ++press) {
      succeeds(kXdotool + " type /");
      focused = waitFor(fieldFocused, 500ms);
    }
    if (!focused)
      return;
    succeeds(kXdotool + " key --clearmodifiers ctrl+a");
    succeeds(kXdotool + " type --delay 10 " + shellQuote(file.string()));
    if (waitFor([&] { return e2e::focusedNameField(title) == file.string(); }, 5s))
      succeeds(kXdotool + " key Return");
  });
}

// Picks the only file of the folder the dialog titled `title` opens in,
// with the keyboard: for a name that is not UTF-8, which cannot be typed.
// GTK's chooser takes the first of its list; FLTK's own completes the name
// from its `first` letter. The folder is listed a moment after the dialog
// shows.
bool pickOnlyFile(const std::string &title, char first) {
  return driveDialog(title, 800ms, 2, [&](const std::string &dialog) {
    bool fltk = commandOutput("xprop -id " + dialog + " WM_CLASS").find("\"FLTK\"") != std::string::npos;
    succeeds(kXdotool + (fltk ? std::string(" type ") + first : std::string(" key Home")));
    std::this_thread::sleep_for(300ms);
    succeeds(kXdotool + " key Return");
  });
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
            std::string messages = otherWindowsText();
            Fl::unlock();
            {
              std::lock_guard<std::mutex> guard(mutex_);
              messages_ = std::move(messages);
            }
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

// The text a label shows: "@@" is one "@". A lone "@" starts a symbol and
// hides the rest, so it is kept as a mark the tests look for.
std::string shownText(const std::string &label) {
  std::string out;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '@' && (i + 1 == label.size() || label[i + 1] != '@')) {
      out += "<cut by a lone @>";
      continue;
    }
    if (label[i] == '@')
      ++i;
    out += label[i];
  }
  return out;
}

// The files in `folder`, hidden ones too.
std::vector<std::string> filesIn(const fs::path &folder) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Hides every window; the main one is kept in `*main` for the session to
// delete, since the program never deletes its own.
void closeEveryWindow(void *main) {
  while (Fl_Window *w = Fl::first_window()) {
    if (w == mainWindow())
      *static_cast<Fl_Window **>(main) = w;
    w->hide();
  }
}

struct Language {
  const char *locale;
  std::string idle, idleText, pictureDialog, mp3Dialog, durationPrefix, positionPrefix;
  std::string encoderMissing, pictureUnreadable, mp3Unreadable, diskFull, unfinishedDeleted, cancel, replace, close;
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
                        "Pixamp needs ffmpeg to make the video, and ffmpeg is not installed.",
                        "The picture \u201c%1\u201d could not be read.",
                        "The MP3 \u201c%1\u201d could not be read.",
                        "There is no space left on the device that holds \u201c%1\u201d.",
                        " The unfinished video was deleted.",
                        "Cancel",
                        "Replace",
                        "Close"};
const Language kPortuguese{"pt_BR.UTF-8",
                           "Converter MP3 para youtube Video",
                           "Converta fotos em video para o youtube\n de forma simples e eficaz",
                           "Escolha uma imagem para o video",
                           "Escolha um mp3 para o video",
                           "Duração total: ",
                           "\nTotal convertido: ",
                           "O Pixamp precisa do ffmpeg para fazer o v\u00eddeo, e o ffmpeg n\u00e3o est\u00e1 instalado.",
                           "N\u00e3o foi poss\u00edvel ler a imagem \u201c%1\u201d.",
                           "N\u00e3o foi poss\u00edvel ler o MP3 \u201c%1\u201d.",
                           "N\u00e3o h\u00e1 espa\u00e7o livre no dispositivo de \u201c%1\u201d.",
                           " O v\u00eddeo incompleto foi apagado.",
                           "Cancelar",
                           "Substituir",
                           "Fechar"};

// One converter session: its start-up runs on this thread, the person on
// another; `act` is what the person does once the window is up.
class Conversion : public ::testing::TestWithParam<Language> {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
      GTEST_SKIP() << "needs an X display and a session bus (scripts/with-display)";
    ASSERT_TRUE(succeeds("ffmpeg -version")) << "ffmpeg must be installed (scripts/install-deps)";
    fs::create_directories(home / ".local" / "share");
    fs::create_directories(runtime);
    fs::create_directories(pictures);
    fs::create_directories(music);
    // The settings file of this program lies beside it; start from none.
    fs::remove(settingsFile);
  }
  void TearDown() override { fs::remove(settingsFile); }

  void makeMedia(int seconds) {
    // Made under a plain name: the encoder would read a "%d" in the real one as a pattern.
    const fs::path plain = dir / "picture.jpg";
    ASSERT_TRUE(succeeds("ffmpeg -y -f lavfi -i color=c=orange:s=800x600 -frames:v 1 " + shellQuote(plain.string())));
    fs::copy_file(plain, picture, fs::copy_options::overwrite_existing);
    fs::remove(plain);
    ASSERT_TRUE(succeeds("ffmpeg -y -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) +
                         " -ar 44100 -c:a libmp3lame -b:a 64k " + shellQuote(mp3.string())));
  }

  // Runs the converter until the person's `act` returns, then closes it.
  void session(const std::function<void()> &act) {
    EnvGuard lang("LANG", GetParam().locale), all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt),
        homeVar("HOME", home.string()), config("XDG_CONFIG_HOME", std::nullopt),
        workFiles("XDG_RUNTIME_DIR", runtime.string());
    std::atomic<bool> ended{false};
    Fl_Window *main = nullptr;
    // FLTK makes its lock on first use: made here, before any other thread
    // can reach for it.
    Fl::lock();
    Fl::unlock();
    std::thread person([&] {
      act();
      // Whatever state a failed step left behind, the program is brought
      // to an end: open file dialogs are cancelled, every window closed.
      for (int tries = 0; tries < 60 && !ended; ++tries) {
        for (const std::string &title : {GetParam().pictureDialog, GetParam().mp3Dialog})
          if (std::string dialog = findWindow(title); !dialog.empty())
            cancelDialog(dialog);
        Fl::awake(closeEveryWindow, &main);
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
    delete main; // each session makes a new one
  }

  // Presses the main button and picks the picture and the MP3.
  void pressAndPick() {
    std::string window = waitWindow(kTitle);
    ASSERT_FALSE(window.empty());
    click(window, 135, 25);
    ASSERT_TRUE(pickFile(GetParam().pictureDialog, picture));
    ASSERT_TRUE(pickFile(GetParam().mp3Dialog, mp3));
  }

  // What the message boxes show now.
  std::string shownMessages() { return shownText(watcher->messages()); }

  // Waits until a message box shows `expected`; returns what they showed.
  std::string waitMessage(const std::string &expected, std::chrono::seconds limit) {
    std::string shown;
    waitFor([&] { return (shown = shownMessages()).find(expected) != std::string::npos; }, limit);
    return shown;
  }

  // Presses the button, picks the files and waits until a message box says
  // `expected`; returns what the message boxes said.
  std::string messageAfterPicking(const std::string &expected, std::chrono::seconds limit) {
    std::string shown;
    session([&] {
      watcher.emplace();
      pressAndPick();
      shown = waitMessage(expected, limit);
    });
    return shown;
  }

  std::string named(std::string text, const std::string &name) { return text.replace(text.find("%1"), 2, name); }

  // Nothing of the program's own is left in the runtime folder, and nothing
  // was written beside the picture.
  void expectNoWorkFilesLeft(const fs::path &pictureFolder, const std::vector<std::string> &pictureFolderFiles) {
    EXPECT_EQ(filesIn(runtime), std::vector<std::string>{});
    EXPECT_EQ(filesIn(pictureFolder), pictureFolderFiles);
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
  fs::path runtime = dir / "runtime";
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
  expectNoWorkFilesLeft(pictures, {this->picture.filename().string()});
  EXPECT_EQ(filesIn(music), (std::vector<std::string>{mp3.filename().string(), video.filename().string()}));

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

TEST_P(Conversion, SaysAtOnceWhenTheEncoderIsMissing) {
  makeMedia(5);
  TempDir emptyPath;
  EnvGuard noEncoder("PATH", emptyPath.path().string());
  FileManagerService fileManager;
  bool dialogShown = false;
  std::string shown;
  session([&] {
    watcher.emplace();
    std::string window = waitWindow(kTitle);
    ASSERT_FALSE(window.empty());
    click(window, 135, 25);
    waitFor([&] {
      dialogShown |= !findWindow(GetParam().pictureDialog).empty();
      return (shown = shownMessages()).find(GetParam().encoderMissing) != std::string::npos;
    }, 30s);
  });
  EXPECT_NE(shown.find(GetParam().encoderMissing), std::string::npos) << shown;
  EXPECT_NE(shown.find("apt install ffmpeg"), std::string::npos) << shown;
  EXPECT_FALSE(dialogShown) << "the message must come before any dialog";
  EXPECT_EQ(watcher->looks().back(), (Look{GetParam().idle, GetParam().idleText, true}));
  EXPECT_FALSE(fs::exists(video));
  EXPECT_TRUE(fileManager.calls().empty());
}

// Inputs the encoder cannot use: the message leads with the input to blame,
// shows the encoder's words uncut, and nothing is left behind.
TEST_P(Conversion, NamesTheBadInput) {
  struct Case {
    const char *what;
    std::function<void()> spoil;
    std::string firstSentence;
  };
  const Case cases[] = {
      {"a text file named .jpg", [this] { testing_support::writeFile(picture, "this is not a picture"); },
       named(GetParam().pictureUnreadable, picture.filename().string())},
      {"an empty MP3", [this] { testing_support::writeFile(mp3, ""); },
       named(GetParam().mp3Unreadable, mp3.filename().string())},
      {"a WAV named .mp3",
       [this] { ASSERT_TRUE(succeeds("ffmpeg -y -f lavfi -i sine=duration=3 -f wav " + shellQuote(mp3.string()))); },
       named(GetParam().mp3Unreadable, mp3.filename().string())},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    makeMedia(5);
    c.spoil();
    FileManagerService fileManager;
    const std::string shown = messageAfterPicking(c.firstSentence, 60s);
    EXPECT_EQ(shown.find(c.firstSentence), 0u) << shown;
    EXPECT_EQ(shown.find("<cut by a lone @>"), std::string::npos) << watcher->messages();
    EXPECT_EQ(shown.find("ffmpeg version"), std::string::npos) << "no version banner:\n" << shown;
    EXPECT_GT(shown.size(), c.firstSentence.size() + 20) << "the encoder's own words follow:\n" << shown;
    EXPECT_EQ(watcher->looks().back(), (Look{GetParam().idle, GetParam().idleText, true}));
    EXPECT_FALSE(fs::exists(video));
    EXPECT_EQ(filesIn(music), std::vector<std::string>{mp3.filename().string()});
    expectNoWorkFilesLeft(pictures, {picture.filename().string()});
    EXPECT_TRUE(fileManager.calls().empty()) << "no file manager on a video that is not there";
    watcher.reset();
  }
}

// The encoder reports success on a full disk; the program must not.
TEST_P(Conversion, SaysTheDiskIsFullAndKeepsNoBrokenVideo) {
  // As root, a small tmpfs is the full disk; where it cannot be mounted
  // (not root, or no right to mount), the file-size limit stands in.
  std::optional<Mount> small;
  if (::geteuid() == 0) {
    small.emplace(music, "size=400k");
    if (!small->mounted())
      small.reset();
  }
  makeMedia(30);
  FileManagerService fileManager;
  std::string shown;
  const std::string expected = named(GetParam().diskFull, music.string() + "/");
  session([&] {
    watcher.emplace();
    if (!small) {
      // The encoder inherits the limit.
      rlimit limit{200 * 1024, RLIM_INFINITY};
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    pressAndPick();
    shown = waitMessage(expected, 60s);
  });
  rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  ::setrlimit(RLIMIT_FSIZE, &unlimited);
  EXPECT_EQ(shown.find(expected + GetParam().unfinishedDeleted), 0u) << shown;
  EXPECT_EQ(shown.find("<cut by a lone @>"), std::string::npos) << watcher->messages();
  EXPECT_FALSE(fs::exists(video));
  EXPECT_EQ(filesIn(music), std::vector<std::string>{mp3.filename().string()}) << "no broken MP4 remains";
  expectNoWorkFilesLeft(pictures, {picture.filename().string()});
  EXPECT_TRUE(fileManager.calls().empty());
}

// Pictures the encoder would once have refused, or written beside: each
// converts, and nothing is written where the picture lies.
TEST_P(Conversion, ConvertsAnyPictureNameAndWritesNothingBesideIt) {
  struct Case {
    const char *what;
    std::string name;
    bool readOnly, typed;
  };
  const Case cases[] = {
      {"a picture in a read-only folder", "sun.jpg", true, true},
      {"a per cent sign", "50% off.jpg", false, true},
      {"an encoded blank", "my%20photo.jpg", false, true},
      {"a sequence pattern", "shot%d.jpg", false, true},
      {"a Latin-1 name, not UTF-8", "f\xe9rias.jpg", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir / c.what;
    std::optional<Mount> readOnly;
    if (c.readOnly && ::geteuid() == 0) {
      readOnly.emplace(folder, "size=1m");
      if (!readOnly->mounted())
        readOnly.reset(); // then the folder's permissions make it read-only
    }
    fs::create_directories(folder);
    picture = folder / c.name;
    makeMedia(5);
    if (c.readOnly) {
      if (readOnly)
        ASSERT_TRUE(readOnly->makeReadOnly());
      else
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    fs::remove(video);
    // The picture dialog opens in the picture's folder.
    std::vector<std::string> folders{folder.string() + "/", music.string() + "/"};
    pixlib::serializeSaveLoad(settingsFile.string(), folders, true, false, false);
    FileManagerService fileManager;
    session([&] {
      watcher.emplace();
      std::string window = waitWindow(kTitle);
      ASSERT_FALSE(window.empty());
      click(window, 135, 25);
      ASSERT_TRUE(c.typed ? pickFile(GetParam().pictureDialog, picture) : pickOnlyFile(GetParam().pictureDialog, c.name[0]));
      ASSERT_TRUE(pickFile(GetParam().mp3Dialog, mp3));
      waitFor([&] { return !fileManager.calls().empty() || !shownMessages().empty(); }, 60s);
    });
    EXPECT_EQ(shownMessages(), "");
    EXPECT_EQ(streamOf(video, "video")["codec_name"], "h264");
    EXPECT_FALSE(fileManager.calls().empty());
    expectNoWorkFilesLeft(folder, {c.name});
    if (c.readOnly && !readOnly)
      fs::permissions(folder, fs::perms::owner_all);
    watcher.reset();
  }
}

TEST_P(Conversion, AsksBeforeReplacingAnExistingVideo) {
  makeMedia(5);
  const std::string unrelated = "an unrelated video the user made last year";
  testing_support::writeFile(video, unrelated);
  const std::string question = "\u201c" + video.filename().string() + "\u201d";
  FileManagerService fileManager;

  session([&] {
    watcher.emplace();
    pressAndPick();
    ASSERT_NE(waitMessage(question, 20s).find(question), std::string::npos);
    ASSERT_TRUE(clickButton(GetParam().cancel));
    waitFor([&] { return shownMessages().empty(); }, 10s);
  });
  EXPECT_EQ(testing_support::readFile(video), unrelated) << "cancel keeps the video byte for byte";
  EXPECT_TRUE(fileManager.calls().empty());

  session([&] {
    watcher.emplace();
    pressAndPick();
    ASSERT_NE(waitMessage(question, 20s).find(question), std::string::npos);
    ASSERT_TRUE(clickButton(GetParam().replace));
    waitFor([&] { return !fileManager.calls().empty(); }, 60s);
  });
  EXPECT_EQ(streamOf(video, "video")["codec_name"], "h264") << "replace converts";
  EXPECT_EQ(filesIn(music), (std::vector<std::string>{mp3.filename().string(), video.filename().string()}));
}

// Presses while the encoder works open nothing; closing the window then
// stops the encoder and leaves no unfinished video.
TEST_P(Conversion, ASecondPressWhileBusyStartsNothing) {
  makeMedia(1);
  // An hour of sound: the encoder is still at work when the window closes.
  ASSERT_TRUE(succeeds("ffmpeg -y -f lavfi -i sine=duration=3600 -ar 22050 -c:a libmp3lame -b:a 8k " +
                       shellQuote(mp3.string())));
  FileManagerService fileManager;
  int pressesWhileBusy = 0;
  bool secondDialog = false;
  session([&] {
    watcher.emplace();
    pressAndPick();
    std::string window = waitWindow(kTitle);
    auto busy = [&] {
      auto looks = watcher->looks();
      return !looks.empty() && looks.back().button == "A moment..." && !looks.back().buttonActive;
    };
    ASSERT_TRUE(waitFor(busy, 30s));
    for (int press = 0; press < 5 && busy(); ++press) {
      click(window, 135, 25);
      ++pressesWhileBusy;
      std::this_thread::sleep_for(300ms);
      secondDialog |= !findWindow(GetParam().pictureDialog).empty();
    }
  });
  EXPECT_GE(pressesWhileBusy, 3) << ::testing::PrintToString(watcher->looks()) << shownMessages();
  EXPECT_FALSE(secondDialog) << "a press while busy opened the dialogs again";
  EXPECT_TRUE(fileManager.calls().empty());
  EXPECT_EQ(filesIn(music), std::vector<std::string>{mp3.filename().string()}) << "closing left an unfinished video";
  expectNoWorkFilesLeft(pictures, {picture.filename().string()});
}

INSTANTIATE_TEST_SUITE_P(Languages, Conversion, ::testing::Values(kEnglish, kPortuguese),
                         [](const auto &info) { return std::string(info.param.locale).substr(0, 2); });

} // namespace
