#pragma once
// Focus monitoring while the lock is on: a watcher thread that ticks every
// CHECK_INTERVAL_MS, counts the monitors and posts one focus check at a time
// to the main thread, and a scroll listener for wheel steps that go to other
// applications. What they see becomes Lost, Returned and Screens for the
// plugin's dispatcher.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "focus_lock.hpp"
#include "focus_timers.hpp"
#include "platform/focus_platform.hpp"
#include "platform/linux_owner_lists.hpp"

namespace moravine::focus_lock {

// Display-capture requests in flight. The desktop's picker may then sit over
// the class window, so the overlap test pauses. The plugin manages it; the
// capture bridge counts its requests in and out.
class CaptureRequests {
 public:
  void begin() { n_.fetch_add(1); }
  void end() {
    int n = n_.load();
    while (n > 0 && !n_.compare_exchange_weak(n, n - 1)) {
    }
  }
  bool pending() const { return n_.load() > 0; }

 private:
  std::atomic<int> n_{0};
};

struct FocusMonitorOptions {
  std::shared_ptr<platform::FocusPlatform> platform;
  // Hands a change to the plugin's dispatcher. Lost and Screens are handed
  // over while LockFlags is held, so it must not take that mutex.
  std::function<void(weft::App&, const FocusChange&)> dispatch;
  Clock clock;
  std::string window = "main";
  // The watcher's pause before each tick; empty: CHECK_INTERVAL_MS of sleep.
  std::function<void()> pause;
  std::int64_t own_pid = 0;  // 0: this process
  const platform::OwnerLists* lists = nullptr;  // null: the Linux lists
};

class FocusMonitor final : public Monitoring, public std::enable_shared_from_this<FocusMonitor> {
 public:
  explicit FocusMonitor(FocusMonitorOptions options);

  bool start_watcher(weft::App& app) override;
  void set_scroll_monitor(weft::App& app, bool on) override;

  // One tick of the watcher after its pause; false when the thread ends.
  bool tick(weft::App& app);
  // Main thread, posted by the watcher.
  void check_focus(weft::App& app);
  // Main thread: a wheel step went to another application.
  void on_foreign_scroll(weft::App& app);

  // The count the watcher last saw published; -1 when unknown.
  std::int64_t published_monitors() const { return monitors_.load(); }

 private:
  // Main thread: GDK cannot be asked from the watcher's thread.
  void publish_monitors(weft::Window& w);

  FocusMonitorOptions o_;
  std::atomic<std::int64_t> monitors_{-1};
};

}  // namespace moravine::focus_lock
