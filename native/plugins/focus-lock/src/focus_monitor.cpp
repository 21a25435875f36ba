#include "focus_monitor.hpp"

#include <unistd.h>

#include <system_error>
#include <thread>

#include "focus_timers.hpp"
#include "overlay_rules.hpp"

namespace moravine::focus_lock {

using weft::App;

FocusMonitor::FocusMonitor(FocusMonitorOptions options) : o_(std::move(options)) {
  if (!o_.clock) o_.clock = system_now_ms;
  if (o_.own_pid == 0) o_.own_pid = ::getpid();
  if (!o_.lists) o_.lists = &platform::linux_owner_lists();
  if (!o_.pause) o_.pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(CHECK_INTERVAL_MS)); };
}

bool FocusMonitor::start_watcher(App& app) {
  try {
    std::thread([self = shared_from_this(), app]() mutable {
      do {
        self->o_.pause();
      } while (self->tick(app));
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

bool FocusMonitor::tick(App& app) {
  FocusLock& fl = app.state<FocusLock>();
  if (!fl.flags().locked) {
    fl.watcher_running = false;
    // A lock that came meanwhile may have found this thread still running
    // and started none: then it carries on as the one watcher.
    if (!fl.flags().locked || fl.watcher_running.exchange(true)) return false;
    return true;
  }

  if (std::int64_t count = monitors_.load(); count >= 0) {
    fl.with_flags([&](LockFlags& f) {
      if (!f.locked) return;
      if (count >= 2 && !f.screens_reported) {
        f.screens_reported = true;
        o_.dispatch(app, Screens{static_cast<std::uint32_t>(count), o_.clock()});
      } else if (count < 2) {
        f.screens_reported = false;
      }
    });
  }

  if (fl.check_pending.exchange(true)) return true;  // the last check is still queued
  if (!app.post([self = shared_from_this(), app]() mutable { self->check_focus(app); })) {
    // The loop has ended: nothing can check any more.
    fl.check_pending = false;
    fl.watcher_running = false;
    return false;
  }
  return true;
}

void FocusMonitor::publish_monitors(weft::Window& w) {
  auto count = o_.platform->monitor_count(w);
  monitors_.store(count ? static_cast<std::int64_t>(*count) : -1);
}

void FocusMonitor::check_focus(App& app) {
  FocusLock& fl = app.state<FocusLock>();
  fl.check_pending = false;
  if (!fl.flags().locked || !app.on_main_thread()) return;
  auto w = app.window(o_.window);
  if (!w) return;
  publish_monitors(*w);
  auto view = o_.platform->view(*w);
  if (!view) return;

  Observation seen;
  seen.front = view->front();
  seen.key_ok = !seen.front || view->key_window();
  seen.mouse_in = view->pointer_on_window_monitor();
  // While a capture request is pending, the picker may lie over the window.
  CaptureRequests* captures = app.try_state<CaptureRequests>();
  if (!captures || !captures->pending()) {
    if (auto ours = view->bounds()) seen.overlay = any_covers(view->windows_above(*ours), *ours, OwnProcesses(o_.own_pid, w->window_process()), *o_.lists);
  }

  const std::uint64_t now = o_.clock();
  const bool lost = fl.with_timers([&](CheckTimers& t) { return advance_timers(t, seen, now); });
  LostCause cause = LostCause::SwitchedWindow;
  if (lost) {
    auto minimized = view->minimized();
    if (minimized && *minimized) cause = LostCause::LeftApp;
  }

  const bool returned = fl.with_flags([&](LockFlags& f) {
    if (!f.locked) return false;
    if (lost && !f.lost_reported) {
      f.lost_reported = true;
      o_.dispatch(app, Lost{cause, now});
    } else if (!lost && f.lost_reported) {
      f.lost_reported = false;
      return true;
    }
    return false;
  });
  // Outside LockFlags: the dispatcher takes command_lock, which comes first.
  if (returned) o_.dispatch(app, Returned{now});
}

void FocusMonitor::on_foreign_scroll(App& app) {
  FocusLock& fl = app.state<FocusLock>();
  if (!fl.flags().locked) return;
  const std::uint64_t now = o_.clock();
  fl.with_timers([&](CheckTimers& t) { note_foreign_scroll(t, now); });
  fl.with_flags([&](LockFlags& f) {
    if (!f.locked || f.lost_reported) return;
    f.lost_reported = true;
    o_.dispatch(app, Lost{LostCause::SwitchedWindow, now});
  });
}

void FocusMonitor::set_scroll_monitor(App& app, bool on) {
  if (!app.on_main_thread()) return;
  if (!on) {
    o_.platform->set_scroll_listener(nullptr, {}, {});
    return;
  }
  auto w = app.window(o_.window);
  if (!w) {
    o_.platform->set_scroll_listener(nullptr, {}, {});
    return;
  }
  // The watcher's first tick comes before the first check.
  publish_monitors(*w);
  std::weak_ptr<FocusMonitor> weak = weak_from_this();
  o_.platform->set_scroll_listener(
      &*w, [app](std::function<void()> task) { return app.post(std::move(task)); },
      [weak, app]() mutable {
        if (auto self = weak.lock()) self->on_foreign_scroll(app);
      });
}

}  // namespace moravine::focus_lock
