/*
 * Posts small lambdas to a MainQueue and checks, from what they record in test locals, the order
 * they run in, when the waker fires and what close() does to later and pending work. Apart from
 * the many-producer test, posting and draining share the test's own thread. In that test a second
 * thread drains, and its results are read once it has joined.
 */
#include "weft/main_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "weft/invoke.hpp"

namespace weft {
namespace {

TEST(MainQueue, RunsTasksInPostingOrderAndLaterPostsInALaterDrain) {
  MainQueue q;
  std::vector<int> order;
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(q.post([&, i] { order.push_back(i); }));
  ASSERT_TRUE(q.post([&] {
    // Posted while draining: runs after everything already queued.
    q.post([&] { order.push_back(-1); });
  }));
  q.post([&] { order.push_back(1000); });
  // The 1000 loop tasks, the posting task and the one that pushes 1000 make 1002. The post made
  // during this drain is left for the next one, which returns 1.
  EXPECT_EQ(q.drain(), 1002u);
  EXPECT_EQ(q.drain(), 1u);
  ASSERT_EQ(order.size(), 1002u);
  for (int i = 0; i <= 1000; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(order.back(), -1);
}

TEST(MainQueue, KeepsEachThreadsOrderWhenManyThreadsPost) {
  MainQueue q;
  constexpr int kThreads = 8, kPerThread = 2000;
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<bool> done{false};
  std::thread main([&] {
    while (!done.load()) {
      q.wait_for_work();
      q.drain();
    }
    q.drain();
  });
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) q.post([&, t, i] { seen[t].push_back(i); });
    });
  for (auto& p : producers) p.join();
  // Goes in behind all 16,000 tasks, since the producers have joined, and gives a consumer blocked
  // in wait_for_work something to wake for. Setting the flag directly from here could leave it
  // waiting.
  q.post([&] { done = true; });
  main.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread));
    for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
  }
}

TEST(MainQueue, WakerFiresWhenTheQueueBecomesNonEmpty) {
  MainQueue q;
  int wakes = 0;
  q.set_waker([&] { ++wakes; });
  q.post([] {});
  q.post([] {});
  EXPECT_EQ(wakes, 1);
  q.drain();
  q.post([] {});
  EXPECT_EQ(wakes, 2);
}

TEST(MainQueue, PostFailsOnlyAfterClose) {
  MainQueue q;
  EXPECT_TRUE(q.post([] {}));
  q.close();
  EXPECT_TRUE(q.closed());
  bool ran = false;
  EXPECT_FALSE(q.post([&] { ran = true; }));
  EXPECT_EQ(q.drain(), 0u);
  EXPECT_FALSE(ran);
}

TEST(MainQueue, ClosingDropsAPendingUnansweredCallWithoutDeadlock) {
  // The dropped task owns a responder whose last copy answers by posting to
  // the same queue; that must fail cleanly, not re-enter the lock.
  MainQueue q;
  bool delivered_after_close = false;
  Responder r("cmd", [&](Answer) { delivered_after_close = !q.post([] {}); });
  q.post([r] {});
  // Leaves the queued task's copy of the responder as the last one, so that dropping the task is
  // what triggers the answer.
  r = Responder();
  q.close();
  EXPECT_TRUE(delivered_after_close);
}

}  // namespace
}  // namespace weft
