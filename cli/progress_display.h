// What the command-line program shows while it converts, on standard error.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

/// The live line of one conversion: the name, the percentage, the position
/// and the length (mm:ss, or h:mm:ss from an hour), and the time left once
/// it can be told from `elapsed` seconds of work.
std::string progressLine(const std::string &name, double length, double position, double elapsed);

/// "m:ss" or "h:mm:ss".
std::string clockText(double seconds);

/// Seconds in the encoder's "hh:mm:ss"; -1 when the text is not that.
double secondsOfClock(const std::string &text);

/// Lines for several conversions at once, safe to call from their threads.
/// On a terminal (`live`) each running conversion has a line that is
/// redrawn in place (at most ten times a second, cut to `width` columns),
/// and other text is written above them. Otherwise each conversion gets a
/// progress line at most every five seconds.
class ProgressDisplay {
public:
  using Clock = std::function<double()>; ///< seconds, steadily rising

  ProgressDisplay(std::FILE *out, bool live, int width, Clock clock = steadySeconds);
  ~ProgressDisplay();
  ProgressDisplay(const ProgressDisplay &) = delete;
  ProgressDisplay &operator=(const ProgressDisplay &) = delete;

  /// A conversion of `length` seconds of audio has begun; the number to
  /// name it by from now on.
  int begin(const std::string &name, double length);
  /// It has reached `position` seconds.
  void advance(int id, double position);
  /// It is over; `result` is its last word, written once.
  void end(int id, const std::string &result);
  /// A line of its own, such as a warning.
  void note(const std::string &text);

  static double steadySeconds();

private:
  struct Line {
    int id;
    std::string name;
    double length, position = 0, began, shown;
  };
  std::string lineText(const Line &line, double now) const;
  void draw(const std::string &above, double now); // with the lock held
  std::vector<Line>::iterator find(int id);

  std::FILE *out_;
  bool live_;
  std::size_t width_;
  Clock clock_;
  std::mutex mutex_;
  std::vector<Line> running_;
  int nextId_ = 0;
  std::size_t drawn_ = 0; // lines of the live block on the screen
  double lastDraw_ = -1e9;
};
