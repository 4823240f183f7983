// What the conversions of one command share, and the words for how they end.
#pragma once

#include "conversion.h"
#include "media_probe.h"
#include "options.h"
#include "progress_display.h"
#include "results.h"
#include "stop_signals.h"

#include <string>

struct Run {
  const Options &options;
  std::string picture; ///< the picture, checked, as an absolute name
  StopSignals &signals;
  ProgressDisplay &display;
  Results &results;
};

/// `given` as an absolute name, its bytes unchanged: the encoder would read
/// a relative name that begins with "-" as an option.
std::string absoluteName(const std::string &given);

/// True when a file has the name `path`, a dangling link too: an output
/// could not take the name in its place.
bool nameTaken(const std::string &path);

/// The result of an input that failed its check; `name` is how the user
/// named it.
Result resultOfCheck(const std::string &name, const InputCheck &check);

/// The result of a conversion of `name` into `video` that ended in `outcome`.
Result resultOfOutcome(const std::string &name, const std::string &video, const Outcome &outcome);

/// The result of an input left alone because its video exists.
Result keptResult(const std::string &name, const std::string &video);

/// A conversion's view that passes the encoder's position on to the display.
class DisplayView : public ConversionView {
public:
  DisplayView(ProgressDisplay &display, std::string name, double length)
      : display_(display), name_(std::move(name)), length_(length) {}
  void busy() override { id_ = display_.begin(name_, length_); }
  void showProgress(const std::string &duration, const std::string &time) override;
  void idle() override {}
  /// Tells the display the conversion is over; `message` is its last word.
  void end(const std::string &message);

private:
  ProgressDisplay &display_;
  std::string name_;
  double length_;
  int id_ = -1;
};

/// A child stopper that the signals stop, for as long as it lives.
class WatchedStop {
public:
  explicit WatchedStop(StopSignals &signals) : signals_(signals) { signals_.watch(stop_); }
  ~WatchedStop() { signals_.unwatch(stop_); }
  pixlib::ChildStop *get() { return &stop_; }

private:
  StopSignals &signals_;
  pixlib::ChildStop stop_;
};
