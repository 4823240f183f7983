/*
 * Converts each MP3 of the run into an .mp4 of the same name beside it, spreading the list over
 * threads that take indices from one shared atomic counter. Each input is first checked with
 * ffprobe, then handed to the encoder with its own progress view. Each result is reported to
 * run.results with its index in the list. A signal turns the input being checked into a stopped
 * result, and any input not yet taken into "not begun".
 */
#include "batch.h"

#include "mp4_boxes.h"
#include "utf8.h"

#include "files/filesystem.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace pixlib;

namespace {

// Given to an input whose check a signal cut short; it counts as an encoder failure that is marked
// stopped.
Outcome stoppedOutcome() {
  Outcome outcome;
  outcome.trouble = Trouble::EncoderFailed;
  outcome.stopped = true;
  return outcome;
}

Result convertOne(Run &run, const std::string &given) {
  const std::string mp3 = absoluteName(given);
  const std::string video = ChangeExtension(mp3, ".mp4");
  auto told = [&](Result result) {
    result.output = video;
    run.display.note(result.message);
    return result;
  };
  // Equal names mean the input already ends in .mp4, so the video would be written over its own
  // input.
  if (video == mp3)
    return told(resultOfCheck(given, {InputVerdict::NotMp3, "its name ends in .mp4, the video's own", {}}));
  if (!run.options.overwrite && nameTaken(video))
    return told(keptResult(given, video));

  WatchedStop stop(run.signals);
  const InputCheck check = checkMp3(mp3, stop.get());
  // Tested after the probe, since a signal can cut ffprobe short and leave a verdict that says
  // nothing of the file.
  if (run.signals.received())
    return told(resultOfOutcome(given, video, stoppedOutcome()));
  if (check.verdict != InputVerdict::Fine)
    return told(resultOfCheck(given, check));
  Job job{run.picture, mp3, video, run.options.overwrite, run.options.exact ? check.facts.duration : 0,
          unplayableVideo};
  DisplayView view(run.display, ExtractFilename(given), check.facts.duration);
  Result result = resultOfOutcome(given, video, convert(job, view, stop.get()));
  view.end(result.message);
  return result;
}

} // namespace

void convertEach(Run &run) {
  const std::vector<std::string> &mp3s = run.options.mp3s;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // next++ hands each index to exactly one thread; a thread leaves once the counter passes the
    // list's end.
    for (std::size_t i; (i = next++) < mp3s.size();) {
      Result result;
      if (run.signals.received()) {
        result.input = mp3s[i];
        result.status = Result::Stopped;
        result.message = oneLine(mp3s[i]) + ": not begun";
      } else {
        result = convertOne(run, mp3s[i]);
      }
      run.results.report(i, result);
    }
  };
  std::vector<std::thread> workers;
  // The calling thread is one of the workers, so only count - 1 threads are started: with 4 jobs
  // and 2 MP3s, one extra thread.
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(run.options.jobs), mp3s.size());
  for (std::size_t i = 1; i < count; ++i)
    workers.emplace_back(work);
  work();
  for (std::thread &worker : workers)
    worker.join();
}
