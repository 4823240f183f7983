#include "encoder.h"

#include "text/regular.h"
#include "threads/threads.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

using namespace pixlib;

namespace {

const std::string kPictureTemplate =
    "ffmpeg -y -i \"$file.jpg\" -pix_fmt yuvj420p  -qscale: 1 -vf scale=-1:768 \"$fileconv.jpg\"";
const std::string kVideoTemplate = std::string("ffmpeg -y -r 2 -loop 1 -f image2    -i \"file.jpg\" -i \"file.mp3\" "
                                               "-acodec copy -vf \"") +
                                   kVideoScale + "\" -vcodec libx264  -preset ultrafast -shortest   \"file_.mp4\"";
// -shortest stops the video only once the encoder's queue has drained, some
// frames after the audio's end; a picture input that itself ends in time
// leaves the audio, copied whole, to set the length.
const std::string kExactVideoTemplate = std::string("ffmpeg -y -r 2 -loop 1 -t $length -f image2 -i \"file.jpg\" "
                                                    "-i \"file.mp3\" -acodec copy -vf \"") +
                                        kVideoScale + "\" -vcodec libx264 -preset ultrafast \"file_.mp4\"";

const std::string kDurationPattern = "(uration: )(..:..:..)(..*udio:)";
const std::string kPositionPattern = "(time=)(..:..:..)";

using Fills = std::vector<std::pair<std::string, std::string>>;

// Replaces each placeholder in turn, every occurrence, left to right. Only
// the template's own text is searched: a path that happens to contain a later
// placeholder (a file called "file.mp3.jpg") is never rewritten.
std::string fillTemplate(const std::string &tmpl, const Fills &fills) {
  struct Piece {
    std::string text;
    bool fromTemplate;
  };
  std::vector<Piece> pieces{{tmpl, true}};
  for (const auto &[placeholder, value] : fills) {
    std::vector<Piece> next;
    for (Piece &piece : pieces) {
      if (!piece.fromTemplate) {
        next.push_back(std::move(piece));
        continue;
      }
      std::size_t start = 0;
      for (std::size_t at; (at = piece.text.find(placeholder, start)) != std::string::npos;
           start = at + placeholder.size()) {
        next.push_back({piece.text.substr(start, at - start), true});
        next.push_back({value, false});
      }
      next.push_back({piece.text.substr(start), true});
    }
    pieces = std::move(next);
  }
  std::string out;
  for (const Piece &piece : pieces)
    out += piece.text;
  return out;
}

} // namespace

std::string pictureCommand(const std::string &picture, const std::string &temporary) {
  return fillTemplate(kPictureTemplate,
                      {{"$file.jpg", escapeInQuotes(picture)}, {"$fileconv.jpg", escapeInQuotes(temporary)}});
}

std::string stillSeconds(double seconds) {
  const double halves = std::max(1.0, std::floor(seconds * 2)); // one frame at the least
  return std::to_string(static_cast<long long>(halves) / 2) + (static_cast<long long>(halves) % 2 ? ".5" : "");
}

EncoderCommands encoderCommands(const std::string &picture, const std::string &temporary, const std::string &mp3,
                                const std::string &video, double exactLength) {
  Fills fills{{"file.jpg", escapeInQuotes(temporary)},
              {"file.mp3", escapeInQuotes(mp3)},
              {"file_.mp4", escapeInQuotes(video)}};
  if (exactLength > 0)
    fills.insert(fills.begin(), {"$length", stillSeconds(exactLength)});
  return {pictureCommand(picture, temporary), fillTemplate(exactLength > 0 ? kExactVideoTemplate : kVideoTemplate, fills)};
}

void ProgressReader::read(std::string chunk, std::string &duration, std::string &time) {
  if (duration.empty()) {
    // The report's head, where the lengths are, is a few kilobytes; a report
    // that never shows one is not kept whole.
    constexpr std::size_t kKept = 1 << 16;
    unread_ += chunk;
    if (unread_.size() > kKept)
      unread_.erase(0, unread_.size() - kKept);
    // The picture's own length (00:00:00.04) must not pass for the MP3's.
    std::string found = regexSearch(replaceAll(unread_, "00:00:00", ""), kDurationPattern, 2);
    if (!found.empty()) {
      duration = found;
      std::string().swap(unread_);
    }
    chunk = replaceAll(chunk, "00:00:00", "");
  }
  std::string position = regexSearch(chunk, kPositionPattern, 2);
  if (!position.empty())
    time = position;
}

std::string lastLines(const std::string &report, int count, std::size_t width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= report.size()) {
    std::size_t end = report.find_first_of("\r\n", start);
    if (end == std::string::npos)
      end = report.size();
    std::string line = report.substr(start, end - start);
    if (line.size() > width) {
      std::size_t cut = width;
      while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
        --cut; // back to the start of the sequence the cut would split
      line = line.substr(0, cut) + "...";
    }
    if (line.find_first_not_of(" \t") != std::string::npos)
      lines.push_back(line);
    start = end + 1;
  }
  std::string out;
  for (std::size_t i = lines.size() > static_cast<std::size_t>(count) ? lines.size() - count : 0; i < lines.size();
       ++i)
    out += lines[i] + "\n";
  return out;
}

std::string withoutBanner(const std::string &report) {
  auto isBanner = [](const std::string &line) {
    return line.rfind("ffmpeg version ", 0) == 0 || line.rfind("  built with ", 0) == 0 ||
           line.rfind("  configuration: ", 0) == 0 ||
           (line.rfind("  lib", 0) == 0 && line.find(" / ") != std::string::npos);
  };
  std::string out;
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find('\n', start);
    end = end == std::string::npos ? report.size() : end + 1;
    std::string line = report.substr(start, end - start);
    if (!isBanner(line))
      out += line;
    start = end;
  }
  return out;
}

bool videoMade(const std::string &video) {
  std::error_code ec;
  return std::filesystem::is_regular_file(video, ec) && std::filesystem::file_size(video, ec) > 0 && !ec;
}
