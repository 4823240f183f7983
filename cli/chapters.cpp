/*
 * Lays tracks end to end as chapters and writes them two ways: as the encoder's metadata file with
 * times in milliseconds, and as description lines timed to whole seconds. The lines are then
 * checked against the site's rules of at least three chapters, each at least ten seconds long,
 * using the same rounded times.
 */
#include "chapters.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kMinimumSeconds = 10;
constexpr std::size_t kMinimumChapters = 3;

long long wholeSeconds(double seconds) { return std::llround(seconds); }

std::string clock(long long seconds, bool hours) {
  char text[32];
  // Only the hours form wraps minutes at 60; 3725 s gives 01:02:05 here, while the short form
  // would show 62:05. chapterLines asks for the short form only for albums under an hour.
  if (hours)
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%02lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

} // namespace

std::vector<Chapter> chaptersOf(const std::vector<double> &lengths, const std::vector<std::string> &titles) {
  std::vector<Chapter> chapters;
  double start = 0;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    chapters.push_back({i < titles.size() ? titles[i] : std::string(), start, start + lengths[i]});
    start += lengths[i];
  }
  return chapters;
}

std::string chapterLines(const std::vector<Chapter> &chapters) {
  // The last chapter's end is the album's length, so this one test picks the form for every line.
  const bool hours = !chapters.empty() && chapters.back().end >= 3600;
  std::string lines;
  for (const Chapter &chapter : chapters) {
    const long long at = wholeSeconds(chapter.start);
    // The first line is always 0:00, whatever its chapter's rounded start.
    lines += (&chapter == &chapters.front() ? std::string("0:00") : clock(at, hours)) + " " + chapter.title + "\n";
  }
  return lines;
}

std::vector<std::string> chapterRuleBreaks(const std::vector<Chapter> &chapters) {
  std::vector<std::string> breaks;
  if (chapters.size() < kMinimumChapters)
    breaks.push_back("the video site needs at least 3 chapters, and there " +
                     std::string(chapters.size() == 1 ? "is 1" : "are " + std::to_string(chapters.size())));
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    // Lengths come from the rounded starts the lines show, not from exact track lengths. Starts of
    // 0, 9.6 and 19.4 give 10 s, then 19 - 10 = 9 s.
    const long long end = i + 1 < chapters.size() ? wholeSeconds(chapters[i + 1].start) : wholeSeconds(chapters[i].end);
    // The first chapter counts from 0, since its line reads 0:00.
    const long long seconds = end - (i == 0 ? 0 : wholeSeconds(chapters[i].start));
    if (seconds < kMinimumSeconds)
      breaks.push_back("chapter " + std::to_string(i + 1) + " (\"" + chapters[i].title + "\") lasts " +
                       std::to_string(seconds) + " s; the video site needs at least 10 s");
  }
  return breaks;
}

std::string ffmetadata(const std::vector<Chapter> &chapters) {
  std::string text = ";FFMETADATA1\n";
  for (const Chapter &chapter : chapters) {
    std::string title;
    for (char c : chapter.title) {
      // A newline is escaped as well, so a title can never run onto a line of its own.
      if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n')
        title += '\\';
      title += c;
    }
    // Rounded to match TIMEBASE=1/1000: an end at 12.3456 s becomes 12346.
    text += "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" + std::to_string(std::llround(chapter.start * 1000)) +
            "\nEND=" + std::to_string(std::llround(chapter.end * 1000)) + "\ntitle=" + title + "\n";
  }
  return text;
}
