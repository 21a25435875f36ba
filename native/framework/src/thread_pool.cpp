/*
 * Runs tasks on threads that are started on demand, up to a fixed maximum. spawn queues a task and
 * may add a worker; each worker takes tasks in order until shutdown. One mutex guards the queue,
 * the idle count and the worker list, and is released while a task runs.
 */
#include "weft/thread_pool.hpp"

#include <pthread.h>

#include <utility>

namespace weft {

ThreadPool::ThreadPool(std::string name, std::size_t max_threads)
    : name_(std::move(name)), max_threads_(max_threads == 0 ? 1 : max_threads) {}

ThreadPool::~ThreadPool() { shutdown(); }

bool ThreadPool::spawn(Task task) {
  {
    std::lock_guard lock(mu_);
    if (stopping_) return false;
    tasks_.push_back(std::move(task));
    // Start a worker when nobody idle will pick the task up.
    if (idle_ < tasks_.size() && workers_.size() < max_threads_) {
      // The new thread waits for the mutex held here, so it sees the queue only once spawn has
      // finished with it.
      workers_.emplace_back([this] { worker(); });
    }
  }
  cv_.notify_one();
  return true;
}

void ThreadPool::worker() {
  std::string thread_name = name_.substr(0, 15);  // the kernel's limit
  pthread_setname_np(pthread_self(), thread_name.c_str());
  std::unique_lock lock(mu_);
  for (;;) {
    ++idle_;
    cv_.wait(lock, [&] { return !tasks_.empty() || stopping_; });
    --idle_;
    // Stopping alone does not end a worker: tasks queued before shutdown still run.
    if (tasks_.empty()) return;  // stopping and nothing left
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // destroy captures outside the lock
    lock.lock();
  }
}

void ThreadPool::shutdown() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    // Taking the list out lets the joins happen without the lock, which workers need to finish,
    // and leaves a repeated call nothing to join. A pool thread must not call this, as it would
    // join itself.
    workers.swap(workers_);
  }
  cv_.notify_all();
  for (auto& t : workers) t.join();
}

std::size_t ThreadPool::threads_started() const {
  std::lock_guard lock(mu_);
  return workers_.size();
}

}  // namespace weft
