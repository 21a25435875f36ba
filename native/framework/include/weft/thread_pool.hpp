#pragma once
// A pool of worker threads that run tasks in the order they were spawned.
// Workers are started on demand up to a maximum.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace weft {

class ThreadPool {
 public:
  using Task = std::function<void()>;

  ThreadPool(std::string name, std::size_t max_threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Any thread. False after shutdown; the task is then dropped.
  bool spawn(Task task);

  // Refuses new tasks, lets the queued ones finish, joins every worker.
  // Safe to call more than once; must not be called from a worker.
  void shutdown();

  std::size_t threads_started() const;

 private:
  void worker();

  const std::string name_;
  const std::size_t max_threads_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Task> tasks_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace weft
