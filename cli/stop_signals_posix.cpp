// Linux signalfd and eventfd: the signals are read on a thread of their own
// as data, so stopping the children happens outside any signal handler.
#include "stop_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <exception>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// The same set is used to block the signals, to read them through signalfd and to unblock them.
sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

} // namespace

StopSignals::StopSignals() {
  const sigset_t set = stopSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signalFd_ = ::signalfd(-1, &set, SFD_CLOEXEC);
  quitFd_ = ::eventfd(0, EFD_CLOEXEC);
  // The waiter starts only once both descriptors exist.
  waiter_ = std::thread([this] { wait(); });
}

StopSignals::~StopSignals() {
  const std::uint64_t one = 1;
  // Writing to the eventfd makes poll return in the waiter, which then returns.
  if (::write(quitFd_, &one, sizeof one) != sizeof one)
    std::terminate(); // the waiter could never be joined
  waiter_.join();
  ::close(signalFd_);
  ::close(quitFd_);
  const sigset_t set = stopSignals();
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int StopSignals::received() {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

void StopSignals::watch(pixlib::ChildStop &stop) {
  std::lock_guard<std::mutex> lock(mutex_);
  watched_.insert(&stop);
  // A stopper watched after a signal is stopped at once.
  if (received_)
    stop.stop();
}

void StopSignals::unwatch(pixlib::ChildStop &stop) {
  std::lock_guard<std::mutex> lock(mutex_);
  watched_.erase(&stop);
}

void StopSignals::wait() {
  pollfd fds[] = {{signalFd_, POLLIN, 0}, {quitFd_, POLLIN, 0}};
  // EINTR retries the poll; any other poll error ends the waiter.
  while (::poll(fds, 2, -1) >= 0 || errno == EINTR) {
    if (fds[1].revents)
      return;
    signalfd_siginfo info;
    if (!(fds[0].revents & POLLIN) || ::read(signalFd_, &info, sizeof info) != sizeof info)
      continue;
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the first signal is kept, but each later one stops the watched children again.
    if (!received_)
      received_ = static_cast<int>(info.ssi_signo);
    for (pixlib::ChildStop *stop : watched_)
      stop->stop();
  }
}
