// The numbered thread slots and mutexes, and the thread starters.
#include "threads/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace pixlib;
using namespace std::chrono_literals;

namespace {

// Long enough that a missing wake-up shows as a failure rather than a hang.
constexpr auto kPatience = 10s;

TEST(ThreadSlots, JoinOnAnEmptyOrOutOfRangeSlotReturns) {
  threadjoin(5);
  threadf(5, [] {});
  threadjoin(5);
  EXPECT_FALSE(thr[5].joinable());
  threadjoin(5);
  threadjoin(-1);
  threadjoin(10);

  std::atomic<bool> ran{false};
  threadf(10, [&] { ran = true; });
  threadf(-1, [&] { ran = true; });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(ran);
}

TEST(ThreadSlots, ReplacingASlotWaitsOnlyForTheNewThread) {
  std::promise<void> releaseFirst, firstDone;
  std::shared_future<void> release = releaseFirst.get_future().share();
  std::atomic<bool> secondRan{false};
  threadf(1, [&, release] {
    release.wait();
    firstDone.set_value();
  });
  threadf(1, [&] { secondRan = true; });
  threadjoin(1);
  EXPECT_TRUE(secondRan);
  std::future<void> first = firstDone.get_future();
  EXPECT_EQ(first.wait_for(0s), std::future_status::timeout); // still held, yet the join returned
  releaseFirst.set_value();
  EXPECT_EQ(first.wait_for(kPatience), std::future_status::ready);
}

TEST(ThreadSlots, JoiningItsOwnSlotRaises) {
  std::promise<void> stored;
  std::shared_future<void> slotFilled = stored.get_future().share();
  std::promise<std::string> raised;
  threadf(2, [&, slotFilled] {
    slotFilled.wait(); // the slot holds this thread only once threadf has returned
    try {
      threadjoin(2);
      raised.set_value("nothing raised");
    } catch (const boost::thread_resource_error &e) {
      raised.set_value(e.what());
    }
  });
  stored.set_value();
  std::future<std::string> what = raised.get_future();
  ASSERT_EQ(what.wait_for(kPatience), std::future_status::ready);
  EXPECT_NE(what.get().find("boost thread: trying joining itself"), std::string::npos);
  threadjoin(2);
}

TEST(ThreadStarters, JoinWaitsAndDetachDoesNot) {
  std::atomic<bool> done{false};
  std::thread::id ranOn;
  threadJoin([&] {
    std::this_thread::sleep_for(50ms);
    ranOn = std::this_thread::get_id();
    done = true;
  });
  EXPECT_TRUE(done);
  EXPECT_NE(ranOn, std::this_thread::get_id());

  // The detached thread can only finish after threadDetach has returned.
  std::promise<void> returned;
  std::shared_future<void> hasReturned = returned.get_future().share();
  std::promise<void> finished;
  {
    std::function<void()> fn = [&, hasReturned] {
      hasReturned.wait();
      finished.set_value();
    };
    threadDetach(fn);
  } // the caller's function object is gone before the thread runs on
  returned.set_value();
  EXPECT_EQ(finished.get_future().wait_for(kPatience), std::future_status::ready);
}

// Two threads each enter a section under `lockA` / `lockB` many times and
// report whether they were ever inside at the same moment.
bool sectionsOverlap(std::function<void()> lockA, std::function<void()> unlockA, std::function<void()> lockB,
                     std::function<void()> unlockB) {
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  auto worker = [&](std::function<void()> lock, std::function<void()> unlock) {
    return [&, lock, unlock] {
      for (int i = 0; i < 2000; ++i) {
        lock();
        if (++inside > 1)
          overlap = true;
        std::this_thread::yield();
        --inside;
        unlock();
      }
    };
  };
  std::thread a(worker(lockA, unlockA)), b(worker(lockB, unlockB));
  a.join();
  b.join();
  return overlap;
}

TEST(MutexSlots, OneSlotSerialisesAndTwoSlotsDoNot) {
  EXPECT_FALSE(sectionsOverlap([] { mtxlock(3); }, [] { mtxunlock(3); }, [] { mtxlock(3); }, [] { mtxunlock(3); }));

  // While one thread holds slot 3, another gets slot 4 at once.
  mtxlock(3);
  auto other = std::async(std::launch::async, [] {
    mtxlock(4);
    mtxunlock(4);
  });
  EXPECT_EQ(other.wait_for(kPatience), std::future_status::ready);
  auto same = std::async(std::launch::async, [] {
    mtxlock(3);
    mtxunlock(3);
  });
  EXPECT_EQ(same.wait_for(100ms), std::future_status::timeout);
  mtxunlock(3);
  EXPECT_EQ(same.wait_for(kPatience), std::future_status::ready);
}

TEST(MutexSlots, ByAddressLocksTheCallersMutex) {
  boost::mutex own;
  EXPECT_FALSE(sectionsOverlap([&] { mtxlock(&own); }, [&] { mtxunlock(&own); }, [&] { mtxlock(&own); },
                               [&] { mtxunlock(&own); }));
  mtxlock(&own);
  EXPECT_FALSE(own.try_lock());
  mtxunlock(&own);
  EXPECT_TRUE(own.try_lock());
  own.unlock();

  // Nothing to lock: these return at once.
  mtxlock(nullptr);
  mtxunlock(nullptr);
  mtxlock(10);
  mtxunlock(-1);
}

TEST(Sleep, WaitsTheGivenTimeAndNeverForNegativeCounts) {
  auto start = std::chrono::steady_clock::now();
  pixlib::sleep(60);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
  auto negative = std::async(std::launch::async, [] { pixlib::sleep(-1); });
  EXPECT_EQ(negative.wait_for(kPatience), std::future_status::ready);
}

} // namespace
