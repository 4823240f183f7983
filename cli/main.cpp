// pixamp-cli: the window's conversion for scripts and whole albums.
#include "album.h"
#include "batch.h"
#include "exit_status.h"
#include "terminal.h"
#include "utf8.h"

#include <cstdio>
#include <exception>

namespace {

int convertAll(StopSignals &signals, int argc, char **argv) {
  Options options;
  // A negative status means the options are usable and the run goes on; any other value is the
  // status to end with at once.
  if (int status = parseOptions(argc, argv, options); status >= 0)
    return status;
  // Both programs are looked for before any input is read, so a missing one ends the run with 69
  // and no messages about single files.
  for (const char *program : {"ffmpeg", "ffprobe"}) {
    if (pixlib::AppFindProgram(program).empty()) {
      std::fprintf(stderr, "pixamp-cli: %s is not installed (apt install ffmpeg)\n", program);
      return kExitNoEncoder;
    }
  }
  int columns;
  const bool live = stderrIsLiveTerminal(columns);
  ProgressDisplay display(stderr, live, columns);
  Results results(options.mp3s.size(), options.json ? stdout : nullptr);

  // The picture is checked once for the whole run, before any MP3. A bad picture stops everything,
  // and the status of its result is returned.
  const std::string picture = absoluteName(options.picture);
  const InputCheck check = checkPicture(picture);
  if (check.verdict != InputVerdict::Fine) {
    const Result result = resultOfCheck(options.picture, check);
    display.note(result.message);
    return result.exit;
  }
  Run run{options, picture, signals, display, results};
  if (options.album.empty())
    convertEach(run);
  else
    convertAlbum(run);
  return results.exitStatus(signals.received());
}

} // namespace

int main(int argc, char **argv) {
  try {
    StopSignals signals; // before any other thread, so that all of them leave the signals to it
    return convertAll(signals, argc, argv);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "pixamp-cli: %s\n", oneLine(e.what()).c_str());
    return kExitEncoderFailed;
  }
}
