#include "weft/main_queue.hpp"

#include <utility>

namespace weft {

bool MainQueue::post(Task task) {
  std::function<void()> waker;
  {
    std::lock_guard lock(mu_);
    if (closed_) return false;  // `task` is destroyed outside the lock on return
    tasks_.push_back(std::move(task));
    if (tasks_.size() == 1) waker = waker_;
  }
  cv_.notify_one();
  if (waker) waker();
  return true;
}

std::size_t MainQueue::drain() {
  std::deque<Task> batch;
  {
    std::lock_guard lock(mu_);
    batch.swap(tasks_);
  }
  std::size_t ran = 0;
  while (!batch.empty()) {
    Task task = std::move(batch.front());
    batch.pop_front();
    task();
    ++ran;
  }
  return ran;
}

void MainQueue::wait_for_work() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return !tasks_.empty() || interrupted_ || closed_; });
  interrupted_ = false;
}

void MainQueue::interrupt() {
  {
    std::lock_guard lock(mu_);
    interrupted_ = true;
  }
  cv_.notify_all();
}

void MainQueue::set_waker(std::function<void()> waker) {
  std::lock_guard lock(mu_);
  waker_ = std::move(waker);
}

void MainQueue::close() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    dropped.swap(tasks_);
    waker_ = nullptr;
  }
  cv_.notify_all();
  // Destroying a task may post (an unanswered call answers itself); that post
  // now fails instead of deadlocking, since the lock is released.
  dropped.clear();
}

bool MainQueue::closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

}  // namespace weft
