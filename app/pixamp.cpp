// Pixamp: turns a still picture and an MP3 into a video ready for upload.
#include "pixamp.h"

#include "conversion.h"
#include "donation.h"
#include "messages.h"
#include "settings.h"

#include "files/filesystem.h"
#include "fl/fl.h"
#include "text/stringf.h"
#include "threads/threads.h"
#include "win/taskbar.h"
#include "win/win.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Pixmap.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pixamp.xpm"

using namespace pixlib;

namespace {

// Interface language: 0 English, 1 Portuguese. Fixed once start-up has chosen it.
int lid = 0;

// The bilingual texts, English then Portuguese, always read as instN[lid].
const std::vector<std::string> inst1{"Go MP3 to youtube Video", "Converter MP3 para youtube Video"};
const std::vector<std::string> inst2{"Convert photos and mp3 to youtube video \nsimply and effectively",
                                     "Converta fotos em video para o youtube\n de forma simples e eficaz"};
const std::vector<std::string> inst3{"Pick a image to the video", "Escolha uma imagem para o video"};
const std::vector<std::string> inst4{"You should pick a image... Canceled.",
                                     "Deve escolher uma imagem... Cancelado."};
const std::vector<std::string> inst5{"Pick a mp3 to the video", "Escolha um mp3 para o video"};
const std::vector<std::string> inst6{"You should pick a music... Canceled.",
                                     "Deve escolher uma mp3... Cancelado."};
const std::vector<std::string> inst7{"Total Duration: ", "Duração total: "};
const std::vector<std::string> inst8{"\nTotal converted: ", "\nTotal convertido: "};
const std::vector<std::string> inst9{"Donate please", "Donativo por favor"};
Fl_Double_Window *window = nullptr;
Fl_Button *bt = nullptr;
Fl_Box *bt1 = nullptr;
Fl_Button *btd = nullptr;

// The remembered folders: 0 the last picture folder, 1 the last music folder.
std::vector<std::string> ini;
// Taskbar progress of the main window, made once the window is shown. It lives
// as long as the process: main() ends it without running destructors.
std::unique_ptr<Win7TaskbarProgress> progress;

// The conversion under way, if any: closing the window stops it.
std::mutex runMutex;
std::condition_variable runEnded;
std::shared_ptr<ChildStop> running;

// ---- Conversion worker: runs on its own thread and changes the window
// only through these helpers.

// Applies `change` to the widgets under FLTK's lock, then wakes the event
// loop so the window redraws at once.
template <class Change> void fromWorker(Change change) {
  Fl::lock();
  change();
  Fl::unlock();
  Fl::awake();
}

void showMessage(void *text) {
  std::unique_ptr<std::string> owned(static_cast<std::string *>(text));
  fl_message("%s", owned->c_str());
}

// Shows `text` (ready for a label) in a message box, from the GUI thread.
void tellUser(const std::string &text) { Fl::awake(showMessage, new std::string(text)); }

// The taskbar is told outside FLTK's lock: it has a lock of its own, and
// the window must not wait on the desktop.
class WindowView final : public ConversionView {
public:
  void commandReady(const std::string &command) override {
    dbg("\n");
    dbg("cmd");
    dbg(": ");
    dbg(command);
  }
  void busy() override {
    fromWorker([] {
      bt->copy_label("A moment...");
      bt->deactivate();
    });
    progress->SetProgressStateINDETERMINATE();
  }
  void showProgress(const std::string &_duration, const std::string &_time) override {
    const std::string text = inst7[lid] + _duration + inst8[lid] + _time;
    fromWorker([&] { bt1->copy_label(text.c_str()); });
  }
  void idle() override {
    progress->SetProgressStateNORMAL();
    fromWorker([] {
      bt->activate();
      bt->copy_label(inst1[lid].c_str());
      bt1->copy_label(inst2[lid].c_str());
    });
  }
};

void work(const Job &job, const std::shared_ptr<ChildStop> &stop) {
  WindowView view;
  const Outcome outcome = convert(job, view, stop.get());
  if (!outcome.stopped) {
    if (outcome.trouble == Trouble::Nothing)
      ExplorerGoTo(job.video);
    else
      tellUser(failureMessage(lid, job, outcome));
  }
  std::lock_guard<std::mutex> lock(runMutex);
  running.reset();
  runEnded.notify_all();
}

// ---- GUI thread

// The button stays inactive from here to the end of the run, so a second
// press cannot start a second conversion whatever the timing.
void startConversion(const Job &job) {
  bt->deactivate();
  auto stop = std::make_shared<ChildStop>();
  {
    std::lock_guard<std::mutex> lock(runMutex);
    running = stop;
  }
  try {
    threadDetach([job, stop] { work(job, stop); });
  } catch (...) {
    {
      std::lock_guard<std::mutex> lock(runMutex);
      running.reset();
    }
    bt->activate();
    throw;
  }
}

// Closing the window ends the program: a conversion under way is stopped,
// and the worker is given a moment to remove its unfinished files.
void stopConversion() {
  std::unique_lock<std::mutex> lock(runMutex);
  if (!running)
    return;
  running->stop();
  Fl::unlock(); // the worker takes FLTK's lock on its way out
  runEnded.wait_for(lock, std::chrono::seconds(10), [] { return !running; });
  lock.unlock();
  Fl::lock();
}

// Asks for one file in a dialog that opens in the remembered folder
// ini[slot], and remembers the chosen file's folder on disk at once. Empty
// when the user cancelled, after telling them `cancelled`.
std::string pickRemembering(const std::string &title, const char *filter, std::size_t slot,
                            const std::string &cancelled) {
  const std::string file = fileDialog(title, filter, ini[slot]);
  if (file.empty()) {
    fl_message("%s", cancelled.c_str());
    return file;
  }
  ini[slot] = ExtractDirectory(file, true);
  saveFolders(ini);
  return file;
}

bool sameFile(const std::string &a, const std::string &b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

// Whether the user lets the new video take the place of `video`; true when
// there is nothing there.
bool mayReplace(const std::string &video) {
  std::error_code ec;
  if (std::filesystem::symlink_status(video, ec).type() == std::filesystem::file_type::not_found)
    return true;
  return fl_choice("%s", cancelAnswer(lid), replaceAnswer(lid), nullptr, replaceQuestion(lid, video).c_str()) == 1;
}

// The main button: asks for the picture and the MP3, remembering the folder
// of each pick at once, and starts the conversion on a thread of its own.
void btc(Fl_Widget *, void *) {
  try {
    std::setlocale(LC_ALL, "");
    if (AppFindProgram("ffmpeg").empty()) {
      fl_message("%s", encoderMissingMessage(lid).c_str());
      return;
    }
    const std::string picture = pickRemembering(inst3[lid], "Jpeg\t*.{jpg,jpeg}", 0, inst4[lid]);
    if (picture.empty())
      return;
    const std::string mp3 = pickRemembering(inst5[lid], "MP3 Files\t*.{mp3}", 1, inst6[lid]);
    if (mp3.empty())
      return;

    const std::string newfile = ChangeExtension(mp3, ".mp4");
    dbg("\n");
    dbg("newfile");
    dbg(": ");
    dbg(newfile);
    if (sameFile(newfile, picture) || sameFile(newfile, mp3)) {
      fl_message("%s", sameFileMessage(lid).c_str());
      return;
    }
    if (!mayReplace(newfile))
      return;
    startConversion({picture, mp3, newfile});
  } catch (const std::exception &e) {
    Outcome failed;
    failed.details = e.what();
    fl_message("%s", failureMessage(lid, {}, failed).c_str());
  }
}

void donate(Fl_Widget *, void *) { OpenWebsite(kDonateAddress); }

void setWindowIcon(Fl_Window *w) {
  Fl_Pixmap pixmap(pixamp_icon_xpm);
  Fl_RGB_Image icon(&pixmap);
  w->icon(&icon); // the window keeps its own copy
}

} // namespace

int runPixamp(int argc, char **argv) {
  Fl::lock(); // from here on, the conversion worker changes widgets only under this lock
  AppSetWorkingDir();

  int language = GetLanguage();
  lid = (language == kLangPortuguesePortugal || language == kLangPortugueseBrazil) ? 1 : 0;

  localizeStockButtons(lid);
  Fl::scheme("gtk+");

  window = new Fl_Double_Window(0, 0, 270, 150, " Pixamp 0.9");
  window->xclass("pixamp"); // matches the desktop entry, so docks find the window
  setWindowIcon(window);

  bt = new Fl_Button(10, 10, 250, 30, inst1[lid].c_str());
  bt1 = new Fl_Box(0, 70, 270, 90, inst2[lid].c_str());
  btd = new Fl_Button(130, 60, 130, 20, inst9[lid].c_str());
  window->end();

  flCenter(window);
  window->show(argc, argv);

  progress = std::make_unique<Win7TaskbarProgress>(fl_xid(window));
  loadFolders(ini);

  bt->callback(btc);
  btd->callback(donate);

  int result = Fl::run();
  stopConversion();
  return result;
}
