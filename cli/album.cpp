/*
 * Turns one picture and a list of MP3 tracks into a single video whose chapters follow the tracks,
 * plus a text file of chapter lines beside it. convertAlbum checks that neither output name is
 * taken, probes each track, and ends with a result per input if any track is refused or a signal
 * arrives. planAudio decides whether the tracks can be joined by copying through an ffconcat list
 * or must be resampled to one rate and layout and encoded; makeAlbum then prepares links, list and
 * chapter metadata in a workspace, scales the picture, runs the command from albumCommand and
 * finishes the video. The chapter lines are written only after the video succeeds.
 */
#include "album.h"

#include "chapters.h"
#include "encoder.h"
#include "mp4_boxes.h"
#include "track_title.h"
#include "utf8.h"
#include "workspace.h"

#include "base/newfile.h"
#include "files/filesystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

using namespace pixlib;

namespace {

std::string quoted(const std::string &path) { return "\"" + escapeInQuotes(path) + "\""; }

// Six fixed decimals, so a length of 183.5 seconds becomes "183.500000" in the concat list and the
// filter graph.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

using Groups = std::vector<std::pair<std::string, std::string>>; // a value, the tracks that have it

// The tracks grouped by one property, in the tracks' order.
Groups groupsBy(const std::vector<Track> &tracks, const std::vector<std::string> &names,
                std::string (*kind)(const StreamFacts &)) {
  // Values are found by linear search, so groups keep the order in which values first appear: with
  // 44100, 48000 and 44100 Hz for a, b and c the result is ("44100 Hz", "a, c"), ("48000 Hz",
  // "b"). `names[i]` must name `tracks[i]`.
  Groups groups;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const std::string value = kind(tracks[i].audio);
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == value; });
    if (group == groups.end())
      groups.push_back({value, oneLine(names[i])});
    else
      group->second += ", " + oneLine(names[i]);
  }
  return groups;
}

// "44100 Hz: a.mp3, b.mp3; 48000 Hz: c.mp3"
std::string described(const Groups &groups) {
  std::string text;
  for (const auto &[value, members] : groups)
    text += (text.empty() ? "" : "; ") + value + ": " + members;
  return text;
}

std::string rateOf(const StreamFacts &audio) { return std::to_string(audio.sampleRate) + " Hz"; }
std::string channelsOf(const StreamFacts &audio) {
  // An empty layout falls back to the count, so two 2-channel tracks, one with its layout named
  // "stereo" and one with none, land in different groups.
  return audio.layout.empty() ? std::to_string(audio.channels) + " channels" : audio.layout;
}

// Writes `text` to `path`, which must not exist yet; errno on failure.
int writeNew(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.flush();
  return out ? 0 : (errno ? errno : EIO);
}

// What the run needs besides the two pictures: the tracks under names of
// our own (the concat list takes a name per line, and the user's may hold
// a line break), the list itself and the chapters.
bool prepare(const Workspace &work, const std::vector<Track> &tracks, const std::vector<Chapter> &chapters,
             const AlbumAudio &audio, std::vector<std::string> &inputs, std::string &metadata, Outcome &outcome) {
  std::string list = "ffconcat version 1.0\n";
  std::vector<std::string> links;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/track-%04zu.mp3", i + 1);
    links.push_back(work.workFolder() + name);
    // A failing link stops preparation with the trouble taken from errno and the work folder
    // named; links made before it are left in place.
    if (::symlink(tracks[i].path.c_str(), links.back().c_str()) != 0) {
      outcome.trouble = troubleOfError(errno);
      outcome.folder = work.workFolder() + "/";
      outcome.details = std::strerror(errno);
      return false;
    }
    // `name + 1` drops the leading slash, so the list names each link by its bare name, in the
    // same folder as the list; the duration line gives each track's probed length.
    list += std::string("file '") + (name + 1) + "'\nduration " + number(tracks[i].length) + "\n";
  }
  const std::string listFile = work.workFolder() + "/tracks.ffconcat";
  metadata = work.workFolder() + "/chapters.ffmetadata";
  for (const auto &[file, text] : {std::pair{listFile, list}, std::pair{metadata, ffmetadata(chapters)}}) {
    if (int error = writeNew(file, text)) {
      outcome.trouble = troubleOfError(error);
      outcome.folder = work.workFolder() + "/";
      outcome.details = std::strerror(error);
      return false;
    }
  }
  // Copying feeds the single list to ffmpeg; encoding feeds each link as its own input for the
  // filter graph.
  inputs = audio.copy ? std::vector<std::string>{listFile} : links;
  return true;
}

std::vector<double> lengthsOf(const std::vector<Track> &tracks) {
  std::vector<double> lengths;
  for (const Track &track : tracks)
    lengths.push_back(track.length);
  return lengths;
}

struct AlbumJob {
  std::string picture, video;
  std::vector<Track> tracks;
  std::vector<Chapter> chapters;
  AlbumAudio audio;
  bool replace;
};

Outcome makeAlbum(const AlbumJob &job, ConversionView &view, ChildStop *stop) {
  Outcome outcome;
  std::vector<std::string> files{job.picture};
  for (const Track &track : job.tracks)
    files.push_back(track.path);
  if (!inputsReadable(files, Trouble::PictureUnreadable, outcome))
    return outcome;
  Workspace work(job.picture, job.video);
  if (!workspaceReady(work, outcome))
    return outcome;
  std::vector<std::string> inputs;
  std::string metadata;
  if (!prepare(work, job.tracks, job.chapters, job.audio, inputs, metadata, outcome))
    return outcome;
  // The last chapter's end is the album's length, which sets how long the still picture is shown;
  // no chapters gives 0.
  const double total = job.chapters.empty() ? 0 : job.chapters.back().end;
  view.busy();

  EncoderRuns runs(outcome, stop);
  if (!runs.run(Stage::Picture, pictureCommand(work.picture(), work.scaledPicture()), work.scaledPicture(), ""))
    return outcome;
  ProgressReader reader;
  std::string duration, time;
  auto onChunk = [&](std::string chunk) {
    reader.read(std::move(chunk), duration, time);
    view.showProgress(duration, time);
  };
  const std::string command = albumCommand(work.scaledPicture(), total, inputs, lengthsOf(job.tracks), metadata, job.audio,
                                           work.unfinishedVideo());
  if (!runs.run(Stage::Video, command, work.unfinishedVideo(), "", onChunk)) {
    outcome.unfinishedDeleted = work.discardVideo();
    return outcome;
  }
  finishVideo(work, job.video, job.replace, unplayableVideo, outcome);
  return outcome;
}

// The chapter lines go in beside the video under a hidden name first, so a
// reader never sees half of them.
int writeChapterLines(const std::string &file, const std::string &lines) {
  // The hidden file is made in the same folder as `file`, its name a dot, the file's name and a
  // suffix, so the rename below stays in one file system and replaces `file` in one step.
  const std::string part = createNewFile(ExtractDirectory(file, true) + "." + ExtractFilename(file) + ".pixamp-", "");
  if (part.empty())
    return errno;
  int error = writeNew(part, lines);
  if (!error && std::rename(part.c_str(), file.c_str()) != 0)
    error = errno;
  if (error)
    ::unlink(part.c_str());
  return error;
}

} // namespace

// When every track shares one rate and one channel description, the default AlbumAudio is returned
// unchanged. Otherwise the target is the highest sample rate, and mono only when every track has
// one channel, so 44100 Hz stereo and 48000 Hz mono give 48000 Hz stereo; `why` names the
// differing properties, such as "sample rate (44100 Hz: a.mp3; 48000 Hz: b.mp3)".
AlbumAudio planAudio(const std::vector<Track> &tracks, const std::vector<std::string> &names) {
  AlbumAudio audio;
  const Groups rates = groupsBy(tracks, names, rateOf), channels = groupsBy(tracks, names, channelsOf);
  if (rates.size() <= 1 && channels.size() <= 1)
    return audio;
  audio.copy = false;
  audio.layout = "mono";
  for (const Track &track : tracks) {
    audio.sampleRate = std::max(audio.sampleRate, track.audio.sampleRate);
    if (track.audio.channels != 1)
      audio.layout = "stereo";
  }
  if (rates.size() > 1)
    audio.why = "sample rate (" + described(rates) + ")";
  if (channels.size() > 1)
    audio.why += (audio.why.empty() ? "" : " and ") + std::string("channels (") + described(channels) + ")";
  return audio;
}

std::string albumCommand(const std::string &scaled, double seconds, const std::vector<std::string> &inputs,
                         const std::vector<double> &lengths, const std::string &chapters, const AlbumAudio &audio,
                         const std::string &video) {
  // Input 0 is the picture, looped at 2 frames a second for a time stillSeconds derives from the
  // album's length.
  std::string command = "ffmpeg -y -r 2 -loop 1 -t " + stillSeconds(seconds) + " -f image2 -i " + quoted(scaled);
  std::string audioOptions;
  if (audio.copy) {
    command += " -f concat -i " + quoted(inputs.at(0));
    audioOptions = " -map 1:a -acodec copy";
  } else {
    std::string graph;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      // Each track becomes input i + 1; its audio is resampled, converted to planar float in the
      // common layout, padded with silence and cut to the probed length, so every track lasts
      // exactly its chapter. For a first track of 183.5 s at 48000 Hz stereo:
      // [1:a]aresample=48000,aformat=sample_fmts=fltp:channel_layouts=stereo,apad,atrim=duration=183.500000[a1];
      command += " -i " + quoted(inputs[i]);
      const std::string n = std::to_string(i + 1);
      graph += "[" + n + ":a]aresample=" + std::to_string(audio.sampleRate) +
               ",aformat=sample_fmts=fltp:channel_layouts=" + audio.layout + ",apad,atrim=duration=" +
               number(lengths.at(i)) + "[a" + n + "];";
    }
    for (std::size_t i = 0; i < inputs.size(); ++i)
      graph += "[a" + std::to_string(i + 1) + "]";
    graph += "concat=n=" + std::to_string(inputs.size()) + ":v=0:a=1[album]";
    audioOptions = " -filter_complex \"" + graph + "\" -map \"[album]\" -acodec aac -b:a 320k";
  }
  // The chapter file comes after the picture and the audio inputs: input 2 when copying, otherwise
  // one past the tracks, so three encoded tracks give input 4.
  const std::string metadataInput = std::to_string(audio.copy ? 2 : inputs.size() + 1);
  command += " -f ffmetadata -i " + quoted(chapters) + " -map 0:v" + audioOptions + " -map_metadata " +
             metadataInput + " -map_chapters " + metadataInput + " -vf \"" + kVideoScale +
             "\" -vcodec libx264 -preset ultrafast " + quoted(video);
  return command;
}

std::string chapterLinesFile(const std::string &video) { return ChangeExtension(video, ".chapters.txt"); }

void convertAlbum(Run &run) {
  const std::vector<std::string> &given = run.options.mp3s;
  const std::string video = absoluteName(run.options.album);
  const std::string lines = chapterLinesFile(video);
  auto reportAll = [&](const Result &each) {
    for (std::size_t i = 0; i < given.size(); ++i) {
      Result result = each;
      result.input = given[i];
      result.output = video;
      run.results.report(i, result);
    }
  };
  // If either the video or its chapter lines exist and overwriting is off, nothing is probed and
  // every input is reported as kept.
  for (const std::string &file : {video, lines}) {
    if (!run.options.overwrite && nameTaken(file)) {
      const Result kept = keptResult(run.options.album, file);
      run.display.note(kept.message);
      reportAll(kept);
      return;
    }
  }

  WatchedStop stop(run.signals);
  std::vector<Track> tracks;
  std::vector<std::string> titles;
  std::vector<bool> refused(given.size(), false);
  int firstRefusal = 0; // the status of the first track that cannot be used
  for (std::size_t i = 0; i < given.size(); ++i) {
    const std::string path = absoluteName(given[i]);
    InputCheck check = checkMp3(path, stop.get());
    if (run.signals.received())
      break; // the prober was stopped: its verdict says nothing of the track
    // A track whose length cannot be read is refused, since its chapter would have no end.
    if (check.verdict == InputVerdict::Fine && check.facts.duration <= 0)
      check = {InputVerdict::NotMp3, "its length cannot be read", check.facts};
    if (check.verdict != InputVerdict::Fine) {
      Result result = resultOfCheck(given[i], check);
      result.output = video;
      run.display.note(result.message);
      run.results.report(i, result);
      refused[i] = true;
      firstRefusal = firstRefusal ? firstRefusal : result.exit;
      continue;
    }
    const auto audio = std::find_if(check.facts.streams.begin(), check.facts.streams.end(),
                                    [](const StreamFacts &s) { return s.type == "audio"; });
    tracks.push_back({path, check.facts.duration, *audio});
    std::string title = oneLine(taggedTitle(path));
    titles.push_back(title.empty() ? oneLine(ExtractFilenameNoExt(path)) : title);
  }
  if (run.signals.received() || firstRefusal) {
    // Every track still gets its line: the album was not made.
    Result notMade;
    notMade.output = video;
    notMade.status = run.signals.received() ? Result::Stopped : Result::Failed;
    notMade.exit = firstRefusal;
    notMade.message = oneLine(run.options.album) + (run.signals.received() ? ": stopped" : ": not made");
    run.display.note(notMade.message);
    for (std::size_t i = 0; i < given.size(); ++i) {
      if (refused[i])
        continue;
      Result result = notMade;
      result.input = given[i];
      run.results.report(i, result);
    }
    return;
  }

  AlbumJob job{run.picture, video, tracks, {}, planAudio(tracks, given), run.options.overwrite};
  job.chapters = chaptersOf(lengthsOf(tracks), titles);
  if (!job.audio.copy)
    run.display.note("warning: the tracks differ in " + job.audio.why + "; the audio is encoded once as AAC at 320 kb/s");

  DisplayView view(run.display, ExtractFilename(run.options.album), job.chapters.back().end);
  Outcome outcome;
  // An exception from the encoding steps becomes an encoder failure, so every input still gets a
  // result.
  try {
    outcome = makeAlbum(job, view, stop.get());
  } catch (const std::exception &e) {
    outcome.trouble = Trouble::EncoderFailed;
    outcome.details = e.what();
  }
  // The chapter lines are written only once the video succeeded; failing to write them turns the
  // whole result into a failure that names their folder.
  if (outcome.trouble == Trouble::Nothing) {
    if (int error = writeChapterLines(lines, chapterLines(job.chapters))) {
      outcome.trouble = troubleOfError(error);
      outcome.folder = ExtractDirectory(lines, true);
      outcome.details = oneLine(lines) + ": " + std::strerror(error);
    }
  }
  Result result = resultOfOutcome(run.options.album, video, outcome);
  view.end(result.message);
  if (outcome.trouble == Trouble::Nothing)
    for (const std::string &rule : chapterRuleBreaks(job.chapters))
      run.display.note("warning: " + rule + "; " + oneLine(lines) + " was written all the same");
  for (std::size_t i = 0; i < given.size(); ++i) {
    Result each = result;
    each.input = given[i];
    // Input i's line carries chapter i + 1 with its start and title.
    each.more = {{"chapter", JsonValue::number(static_cast<long long>(i + 1))},
                 {"start", JsonValue::number(job.chapters[i].start)},
                 {"title", JsonValue::string(job.chapters[i].title)}};
    run.results.report(i, each);
  }
}
