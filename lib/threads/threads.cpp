#include "threads/threads.h"

#include <boost/chrono.hpp>

namespace pixlib {

// Made before main, mutexes first, so that at exit the thread slots go first.
std::vector<boost::mutex> mtx(10);
std::vector<boost::thread> thr(10);

namespace {

bool isSlot(int index) { return index >= 0 && index < 10; }

// Detaches whatever is still in the slots before they are destroyed, so
// that ending the process never waits for a slot's thread.
struct ReleaseSlotsAtExit {
  ~ReleaseSlotsAtExit() {
    for (boost::thread &t : thr)
      if (t.joinable())
        t.detach();
  }
} releaseSlotsAtExit;

} // namespace

void threadDetach(std::function<void()> fn) { boost::thread(std::move(fn)).detach(); }

void threadJoin(std::function<void()> fn) { boost::thread(std::move(fn)).join(); }

void threadf(int index, std::function<void()> fn) {
  if (!isSlot(index))
    return;
  boost::thread started(std::move(fn));
  if (thr[index].joinable())
    thr[index].detach();
  thr[index] = std::move(started);
}

void threadjoin(int index) {
  if (isSlot(index) && thr[index].joinable())
    thr[index].join(); // raises "boost thread: trying joining itself" from its own thread
}

void mtxlock(int index) {
  if (isSlot(index))
    mtx[index].lock();
}

void mtxunlock(int index) {
  if (isSlot(index))
    mtx[index].unlock();
}

void mtxlock(void *m) {
  if (m)
    static_cast<boost::mutex *>(m)->lock();
}

void mtxunlock(void *m) {
  if (m)
    static_cast<boost::mutex *>(m)->unlock();
}

void sleep(int milliseconds) {
  if (milliseconds > 0)
    boost::this_thread::sleep_for(boost::chrono::milliseconds(milliseconds));
}

} // namespace pixlib
