// Ctrl+C and SIGTERM stop the conversions in order: the encoders are ended
// through their ChildStops and the conversions clean up after themselves,
// rather than the process dying with half-written videos left behind.
#pragma once

#include "threads/threads.h"

#include <mutex>
#include <set>
#include <thread>

class StopSignals {
public:
  /// Takes SIGINT and SIGTERM from the process. Make it before any other
  /// thread starts, so that every thread leaves them to it.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals &) = delete;
  StopSignals &operator=(const StopSignals &) = delete;

  /// The first of the two signals that arrived, or 0.
  int received();

  /// `stop` is stopped when a signal arrives, or at once when one has.
  void watch(pixlib::ChildStop &stop);
  void unwatch(pixlib::ChildStop &stop);

private:
  void wait();

  std::mutex mutex_;
  int received_ = 0;
  std::set<pixlib::ChildStop *> watched_;
  int signalFd_ = -1;
  int quitFd_ = -1;
  std::thread waiter_;
};
