/*
 * Reads the command line with CLI11 into an Options value: the positional names split into the
 * picture (the first) and the MP3s (the rest), and the flags fill their fields directly. A request
 * for help or the version, or any usage error, ends the parse with a status to exit with; -1 tells
 * the caller to carry on.
 */
#include "options.h"

#include "exit_status.h"

#include <CLI/CLI.hpp>

namespace {

const char kDescription[] =
    "Turns a picture and MP3s into videos for a video-sharing site: one video beside each MP3, "
    "or with --album one video of all of them with a chapter per track.";

const char kFooter[] = "Exit status: 0 every video made or kept, 1 an encoder run failed, 64 wrong usage,\n"
                       "65 an input is not a picture or not an MP3, 66 an input cannot be read,\n"
                       "69 ffmpeg or ffprobe is not installed, 73 the output folder cannot be written,\n"
                       "74 the disk is full, 130 stopped by Ctrl+C, 143 stopped by SIGTERM.";

} // namespace

int parseOptions(int argc, char **argv, Options &options) {
  CLI::App app{kDescription, "pixamp-cli"};
  app.footer(kFooter);
  app.set_version_flag("--version", "pixamp-cli " PIXAMP_VERSION);
  std::vector<std::string> files;
  app.add_option("files", files, "The picture, then the MP3s; put -- before names that begin with -")
      ->required()
      ->type_name("PICTURE MP3...");
  // Values outside 1 to 16 are a usage error, and capture_default_str makes the help show the
  // default from Options (2).
  app.add_option("-j,--jobs", options.jobs, "Conversions at once")
      ->check(CLI::Range(1, 16))
      ->capture_default_str();
  app.add_flag("-e,--exact", options.exact, "End each video exactly with its audio, as an album always does");
  app.add_flag("-y,--overwrite", options.overwrite, "Replace videos that exist");
  app.add_option("--album", options.album, "Make one video of all the MP3s, with a chapter per track")
      ->type_name("OUT.mp4");
  app.add_flag("--json", options.json, "Print one JSON result line per input on standard output");
  // The count check throws inside the try, so "too few files" is written and answered with the
  // same usage status as a CLI11 parse error.
  try {
    app.parse(argc, argv);
    if (files.size() < 2)
      throw CLI::ValidationError("files", "a picture and at least one MP3 are needed");
  } catch (const CLI::CallForHelp &e) {
    // For help and version app.exit writes the text and returns CLI11's own status, which is 0 for
    // these two.
    return app.exit(e);
  } catch (const CLI::CallForVersion &e) {
    return app.exit(e);
  } catch (const CLI::ParseError &e) {
    // The error is written, but CLI11's status is dropped so that every usage error exits with
    // kExitUsage.
    app.exit(e);
    return kExitUsage;
  }
  // By here files holds at least two names, so both front and begin() + 1 are in range.
  options.picture = files.front();
  options.mp3s.assign(files.begin() + 1, files.end());
  return -1;
}
