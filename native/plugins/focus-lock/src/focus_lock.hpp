#pragma once
// The focus-lock plugin: locks the class window during a focus session,
// refuses to let the application quit or the window close while locked,
// hands focus changes to the page as `focus-lock://changed`, and keeps the
// outbox of focus reports behind three of its commands.

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "outbox.hpp"
#include "platform/window_ops.hpp"
#include "weft/app.hpp"

namespace moravine::focus_lock {

inline constexpr const char* kPluginName = "focus-lock";
inline constexpr const char* kChangedEvent = "focus-lock://changed";
inline constexpr const char* kQuitItemId = "moravine-quit";

// Since when each condition of the focus check has held; absent: it does not.
struct CheckTimers {
  std::optional<std::uint64_t> not_front_since;
  std::optional<std::uint64_t> no_key_since;
  std::optional<std::uint64_t> overlay_since;
  std::optional<std::uint64_t> mouse_off_since;
  std::optional<std::uint64_t> foreign_scroll_at;
  friend bool operator==(const CheckTimers&, const CheckTimers&) = default;
};

struct LockFlags {
  bool locked = false;            // the lock was asked for and applied
  bool lost_reported = false;     // "lost" went out and no "returned" yet
  bool capture_block = false;     // the last value asked of set_capture_block
  bool screens_reported = false;  // "screens" went out for this spell of several monitors
  friend bool operator==(const LockFlags&, const LockFlags&) = default;
};

// The plugin's managed state. The two records are each behind a mutex of
// their own and never held together; `command_lock` comes before either.
class FocusLock {
 public:
  LockFlags flags() const {
    std::lock_guard lock(flags_mu_);
    return flags_;
  }
  template <class F>
  auto with_flags(F&& f) {
    std::lock_guard lock(flags_mu_);
    return f(flags_);
  }
  CheckTimers timers() const {
    std::lock_guard lock(timers_mu_);
    return timers_;
  }
  template <class F>
  auto with_timers(F&& f) {
    std::lock_guard lock(timers_mu_);
    return f(timers_);
  }

  // Serialises lock, unlock and the re-lock after a return.
  std::mutex command_lock;
  std::atomic<bool> watcher_running{false};
  std::atomic<bool> check_pending{false};

 private:
  mutable std::mutex flags_mu_;
  LockFlags flags_;
  mutable std::mutex timers_mu_;
  CheckTimers timers_;
};

enum class LostCause { SwitchedWindow, LeftApp };
struct Lost {
  LostCause cause = LostCause::SwitchedWindow;
  std::uint64_t at = 0;
};
struct Returned {
  std::uint64_t at = 0;
};
struct Screens {
  std::uint32_t count = 0;
  std::uint64_t at = 0;
};
using FocusChange = std::variant<Lost, Returned, Screens>;

// The event's payload: {type, cause?, count?, at}, in that order.
weft::Json change_payload(const FocusChange& change);

// Focus monitoring: the watcher thread and the global scroll monitor that
// lock starts and unlock stops.
class Monitoring {
 public:
  virtual ~Monitoring() = default;
  // False when no thread could be started.
  virtual bool start_watcher(weft::App& app) = 0;
  // Main thread: installs (replacing one installed) or removes the monitor.
  virtual void set_scroll_monitor(weft::App& app, bool on) = 0;
};

// Applying stops at the first failed request and answers its error.
weft::Result<void> apply_window_lock(platform::WindowOps& ops, weft::Window& w);
// Releasing runs every request and answers the first error.
weft::Result<void> release_window_lock(platform::WindowOps& ops, weft::Window& w);

struct FocusLockOptions {
  std::shared_ptr<platform::WindowOps> windows;
  std::shared_ptr<OutboxFiles> files;
  Clock clock = system_now_ms;
  // Null: the X11 focus monitoring.
  std::shared_ptr<Monitoring> monitoring;
  std::ostream* log = nullptr;  // standard error when null
};

class FocusLockPlugin final : public weft::Plugin {
 public:
  explicit FocusLockPlugin(FocusLockOptions options);

  std::string name() const override { return kPluginName; }
  // Manages FocusLock and OutboxStore (loaded from the data folder), and
  // puts the Quit item in place of the framework's.
  weft::Result<void> initialize(weft::App& app, const weft::Json& config) override;
  bool on_invoke(weft::App& app, const std::string& command, weft::Invoke& call) override;
  // The guards and the Quit item.
  void on_run_event(weft::App& app, weft::RunEvent& event) override;

  // Any thread. Lost and Screens go out at once; Returned first puts the
  // window lock back, and is dropped once the lock has been released.
  void dispatch(weft::App& app, const FocusChange& change);

  weft::Result<void> lock(weft::App& app, const std::string& window);
  weft::Result<void> unlock(weft::App& app, const std::string& window);
  weft::Result<void> set_capture_block(weft::App& app, const std::string& window, bool on);

 private:
  std::ostream& log() const;

  FocusLockOptions o_;
  // The window the last successful lock applied to; under command_lock.
  std::string locked_window_;
};

}  // namespace moravine::focus_lock
