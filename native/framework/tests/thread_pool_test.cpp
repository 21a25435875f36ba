/*
 * Checks that the pool stays within its thread count under load, and that shutdown finishes queued
 * tasks before further ones are refused.
 */
#include "weft/thread_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace weft {
namespace {

TEST(ThreadPool, RunsEveryTaskAndNeverExceedsItsThreads) {
  ThreadPool pool("test", 3);
  std::atomic<int> running{0}, peak{0}, done{0};
  for (int i = 0; i < 200; ++i)
    ASSERT_TRUE(pool.spawn([&] {
      int now = ++running;
      int p = peak.load();
      // A failed exchange reloads p, so the loop ends once this value is stored or a higher one is
      // seen.
      while (now > p && !peak.compare_exchange_weak(p, now)) {}
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      --running;
      ++done;
    }));
  pool.shutdown();
  EXPECT_EQ(done.load(), 200);
  EXPECT_LE(peak.load(), 3);
}

TEST(ThreadPool, ShutdownFinishesQueuedWorkThenRefuses) {
  ThreadPool pool("test", 1);
  std::mutex mu;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> done{0};
  pool.spawn([&] {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return release; });
    ++done;
  });
  for (int i = 0; i < 10; ++i) pool.spawn([&] { ++done; });
  // Shutdown waits for the blocked task, so calling it on this thread would never reach the
  // release. One blocked and ten queued tasks make 11.
  std::thread closer([&] { pool.shutdown(); });
  {
    std::lock_guard lock(mu);
    release = true;
  }
  cv.notify_all();
  closer.join();
  EXPECT_EQ(done.load(), 11);
  EXPECT_FALSE(pool.spawn([] {}));
}

}  // namespace
}  // namespace weft
