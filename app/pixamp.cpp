// Pixamp: turns a still picture and an MP3 into a video ready for upload.
#include "pixamp.h"

#include "settings.h"

#include "files/filesystem.h"
#include "fl/fl.h"
#include "win/taskbar.h"
#include "win/win.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Pixmap.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/x.H>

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

Fl_Double_Window *window = nullptr;
Fl_Button *bt = nullptr;
Fl_Box *bt1 = nullptr;
Fl_Button *btd = nullptr;

// The remembered folders: 0 the last picture folder, 1 the last music folder.
std::vector<std::string> ini;
// Taskbar progress of the main window; made once the window is shown, never deleted.
Win7TaskbarProgress *progress = nullptr;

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

  progress = new Win7TaskbarProgress(fl_xid(window));
  loadFolders(ini);

  btd->callback(donate);

  return Fl::run();
}
