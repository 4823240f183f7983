/*
 * Queues trace texts from the user interface thread and writes them with dbg on one detached
 * thread, which the first post starts. post and the writer share a queue guarded by one mutex. The
 * writer takes one text at a time and writes it with the lock released, so a stalled output only
 * fills the queue.
 */
#include "ui_trace.h"

#include "text/stringf.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace pixlib::detail {

namespace {

class TraceWriter {
public:
  // Outlives every static destructor, as its thread outlives main.
  static TraceWriter &instance() {
    static auto *writer = new TraceWriter;
    return *writer;
  }

  void post(std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    // started_ is set only after the thread exists, so a failed start is tried again on the next
    // post.
    if (!started_) {
      try {
        std::thread([this] { run(); }).detach();
        started_ = true;
      } catch (const std::system_error &) {
        return; // no thread, no trace: the window goes on
      }
    }
    // A full queue drops the text instead of blocking the window's thread.
    if (queue_.size() >= kTraceBacklog)
      return;
    queue_.push_back(std::move(text));
    ready_.notify_one();
  }

private:
  void run() {
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return !queue_.empty(); });
      std::string text = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      dbg(text);
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> queue_;
  bool started_ = false;
};

} // namespace

void traceFromUi(std::string text) { TraceWriter::instance().post(std::move(text)); }

} // namespace pixlib::detail
