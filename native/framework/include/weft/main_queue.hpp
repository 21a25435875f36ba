#pragma once
// The queue of tasks that run on the main thread. Tasks posted from any thread
// run in posting order; posting fails only once the loop has ended.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace weft {

class MainQueue {
 public:
  using Task = std::function<void()>;

  // Any thread. False once the queue is closed; the task is then dropped.
  bool post(Task task);

  // Main thread: runs every task queued before the call, in order. Tasks that
  // those tasks post run in a later drain, after everything already queued.
  std::size_t drain();

  // Main thread: blocks until there is work or `interrupt` was called.
  void wait_for_work();
  void interrupt();

  // Called, outside the lock, whenever a post makes the queue non-empty, so a
  // platform loop can wake up and drain.
  void set_waker(std::function<void()> waker);

  // Refuses later posts and drops what is still queued.
  void close();
  bool closed() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Task> tasks_;
  std::function<void()> waker_;
  bool closed_ = false;
  bool interrupted_ = false;
};

}  // namespace weft
