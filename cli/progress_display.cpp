/*
 * Formats progress text and draws it for several conversions at once, each public call taking the
 * one mutex before it touches the running lines. begin adds a Line and returns its id, advance
 * moves its position, end removes it and writes its result, and note writes free text; every
 * output goes through draw. On a live terminal draw moves the cursor back over the block drawn
 * last time, clears it, writes the new text there and redraws one line per running conversion;
 * otherwise it writes only the new text.
 */
#include "progress_display.h"

#include "utf8.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLiveInterval = 0.1;  // seconds between redraws of the live lines
constexpr double kPlainInterval = 5;   // seconds between plain progress lines of one conversion
constexpr double kEstimateAfter = 1;   // seconds of audio done before the time left means anything

// `text` cut to `columns` characters (a wide character counts as one: close
// enough to keep lines from wrapping, which would break the redraw).
std::string cutToColumns(const std::string &text, std::size_t columns) {
  // Each UTF-8 sequence counts as one column; a byte that starts no valid sequence counts as one
  // and moves on one byte, so the loop always advances.
  std::size_t at = 0, count = 0;
  while (at < text.size() && count < columns) {
    const std::size_t length = utf8SequenceAt(text, at);
    at += length ? length : 1;
    ++count;
  }
  return text.substr(0, at);
}

} // namespace

std::string clockText(double seconds) {
  // Negative seconds show as 0:00, and floor drops fractions, e.g. 125.9 gives "2:05" and 3725
  // gives "1:02:05".
  const long long whole = std::max(0LL, static_cast<long long>(std::floor(seconds)));
  char text[32];
  if (whole >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  return text;
}

double secondsOfClock(const std::string &text) {
  int h, m, s;
  char end;
  // Exactly eight characters and exactly three fields: "01:02:03" gives 3723, while "1:02:03x"
  // also fills %c, returns 4 and gives -1.
  if (text.size() != 8 || std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &end) != 3)
    return -1;
  return h * 3600.0 + m * 60 + s;
}

std::string progressLine(const std::string &name, double length, double position, double elapsed) {
  position = std::clamp(position, 0.0, length);
  // Truncates, and a zero length gives 0% so there is no division by zero.
  const int percent = length > 0 ? static_cast<int>(position * 100 / length) : 0;
  char head[16];
  std::snprintf(head, sizeof head, "%3d%%", percent);
  std::string line = name + "  " + head + "  " + clockText(position) + " / " + clockText(length);
  // Time left scales the elapsed time by the share still to do: 30 s of 120 s done in 10 s of work
  // gives 10 * 90 / 30 = 30 s, "0:30 left".
  if (position >= kEstimateAfter && position < length)
    line += "  " + clockText(elapsed * (length - position) / position) + " left";
  return line;
}

double ProgressDisplay::steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ProgressDisplay::ProgressDisplay(std::FILE *out, bool live, int width, Clock clock)
    : out_(out), live_(live), width_(width > 1 ? static_cast<std::size_t>(width - 1) : 79), clock_(std::move(clock)) {}

ProgressDisplay::~ProgressDisplay() {
  std::lock_guard<std::mutex> lock(mutex_);
  // With no running lines, the redraw only clears the live block, leaving nothing drawn on the
  // screen.
  running_.clear();
  if (live_ && drawn_)
    draw("", clock_());
}

std::vector<ProgressDisplay::Line>::iterator ProgressDisplay::find(int id) {
  return std::find_if(running_.begin(), running_.end(), [id](const Line &line) { return line.id == id; });
}

std::string ProgressDisplay::lineText(const Line &line, double now) const {
  return progressLine(line.name, line.length, line.position, now - line.began);
}

int ProgressDisplay::begin(const std::string &name, double length) {
  std::lock_guard<std::mutex> lock(mutex_);
  const double now = clock_();
  // shown starts at now, so the first plain progress line comes five seconds after begin.
  running_.push_back({nextId_, oneLine(name), length, 0, now, now});
  if (live_)
    draw("", now);
  else
    draw(running_.back().name + ": converting " + clockText(length) + " of audio\n", now);
  return nextId_++;
}

void ProgressDisplay::advance(int id, double position) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto line = find(id);
  if (line == running_.end())
    return;
  line->position = position;
  const double now = clock_();
  if (live_) {
    // lastDraw_ is shared by all lines, so the ten-a-second limit holds for the whole block, not
    // per conversion.
    if (now - lastDraw_ >= kLiveInterval)
      draw("", now);
  } else if (now - line->shown >= kPlainInterval) {
    line->shown = now;
    draw(lineText(*line, now) + "\n", now);
  }
}

void ProgressDisplay::end(int id, const std::string &result) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto line = find(id);
  // An unknown id still gets its result written.
  if (line != running_.end())
    running_.erase(line);
  draw(result + "\n", clock_());
}

void ProgressDisplay::note(const std::string &text) {
  std::lock_guard<std::mutex> lock(mutex_);
  draw(text + "\n", clock_());
}

void ProgressDisplay::draw(const std::string &above, double now) {
  std::string text;
  if (live_) {
    // Back to the live block's first line and clear from there down: the
    // text above goes where the block was, and the block below it again.
    if (drawn_)
      text += "\x1b[" + std::to_string(drawn_) + "F";
    text += "\x1b[J" + above;
    for (const Line &line : running_)
      text += cutToColumns(lineText(line, now), width_) + "\n";
    // Remembered so the next draw knows how many lines to move back over.
    drawn_ = running_.size();
    lastDraw_ = now;
  } else {
    text = above;
  }
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}
