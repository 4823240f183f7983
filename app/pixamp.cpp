// Pixamp: turns a still picture and an MP3 into a video ready for upload.
#include "pixamp.h"

#include "encoder.h"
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

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pixamp.xpm"

using namespace pixlib;

namespace {

constexpr const char *kDonateAddress = PIXAMP_DONATE_URL;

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
const std::vector<std::string> inst10{
    "Pixamp needs ffmpeg to make the video, but ffmpeg could not be started.\n"
    "Install it (on Debian or Ubuntu: sudo apt install ffmpeg) and try again.",
    "O Pixamp precisa do ffmpeg para fazer o vídeo, mas o ffmpeg não pôde ser iniciado.\n"
    "Instale-o (no Debian ou Ubuntu: sudo apt install ffmpeg) e tente de novo."};
const std::vector<std::string> inst11{"The video could not be made. ffmpeg said:\n\n",
                                      "Não foi possível fazer o vídeo. O ffmpeg disse:\n\n"};
const std::vector<std::string> inst12{"Pixamp could not start the conversion: ",
                                      "O Pixamp não pôde iniciar a conversão: "};

Fl_Double_Window *window = nullptr;
Fl_Button *bt = nullptr;
Fl_Box *bt1 = nullptr;
Fl_Button *btd = nullptr;

// The remembered folders: 0 the last picture folder, 1 the last music folder.
std::vector<std::string> ini;
// Taskbar progress of the main window, made once the window is shown. It lives
// as long as the process: main() ends it without running destructors.
std::unique_ptr<Win7TaskbarProgress> progress;

// What the encoder reported so far in the current run: the MP3's length and
// the position reached, hh:mm:ss. Worker thread only.
std::string _duration;
std::string _time;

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

// Shows `text` in a message box, from the GUI thread.
void tellUser(const std::string &text) { Fl::awake(showMessage, new std::string(text)); }

void enterBusy() {
  fromWorker([] {
    bt->copy_label("A moment...");
    bt->deactivate();
    progress->SetProgressStateINDETERMINATE();
  });
  _duration.clear();
  _time.clear();
}

void leaveBusy() {
  fromWorker([] {
    progress->SetProgressStateNORMAL();
    bt->activate();
    bt->copy_label(inst1[lid].c_str());
    bt1->copy_label(inst2[lid].c_str());
  });
  _duration.clear();
}

void showProgress(ProgressReader &reader, std::string chunk) {
  reader.read(std::move(chunk), _duration, _time);
  const std::string text = inst7[lid] + _duration + inst8[lid] + _time;
  fromWorker([&] { bt1->copy_label(text.c_str()); });
}

void makeVideo(const std::string &picture, const std::string &mp3, const std::string &newfile) {
  const EncoderCommands cmd = encoderCommands(picture, mp3, newfile);
  dbg("\n");
  dbg("cmd");
  dbg(": ");
  dbg(cmd.video);
  enterBusy();

  const std::string temporary = temporaryPicture(picture);
  const auto started = std::filesystem::file_time_type::clock::now();
  bool videoRunEnded = false;
  ProgressReader reader;
  auto onVideoChunk = [&](std::string chunk) { showProgress(reader, std::move(chunk)); };
  auto onVideoEnd = [&](std::string report) {
    videoRunEnded = true;
    leaveBusy();
    std::remove(temporary.c_str());
    if (videoMade(newfile, started))
      ExplorerGoTo(newfile);
    else
      tellUser(inst11[lid] + lastLines(report, 8));
  };
  // The second run follows the first whatever became of it: a picture the
  // encoder could not read makes the second run fail and say why.
  AppRunStdout(cmd.picture, nullptr, [&](std::string) { AppRunStdout(cmd.video, onVideoChunk, onVideoEnd); });
  if (!videoRunEnded) { // the encoder could not be started at all
    leaveBusy();
    std::remove(temporary.c_str());
    tellUser(inst10[lid]);
  }
}

void convert(const std::string &picture, const std::string &mp3, const std::string &newfile) {
  try {
    makeVideo(picture, mp3, newfile);
  } catch (const std::exception &e) {
    leaveBusy();
    std::remove(temporaryPicture(picture).c_str());
    tellUser(inst11[lid] + e.what());
  }
}

// ---- GUI thread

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

// The main button: asks for the picture and the MP3, remembering the folder
// of each pick at once, and starts the conversion on a thread of its own.
void btc(Fl_Widget *, void *) {
  try {
    std::setlocale(LC_ALL, "");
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
    threadDetach([picture, mp3, newfile] { convert(picture, mp3, newfile); });
  } catch (const std::exception &e) {
    fl_message("%s%s", inst12[lid].c_str(), e.what());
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

  return Fl::run();
}
