/*
 * Locks a window for as long as a session needs it: full screen, kept above, not closable, with
 * losses and returns of focus sent to the page as events. Commands arrive in on_invoke and change
 * the shared FocusLock state, which on_run_event consults to refuse closing and quitting. Changes
 * found by the monitor come back through dispatch, which restores the window on a return. The
 * command lock orders lock, unlock, the return path and the window's destruction, so none of them
 * sees another half done. Reports wait in an outbox until the page acknowledges them.
 */
#include "focus_lock.hpp"

#include <iostream>

#include "focus_monitor.hpp"

namespace moravine::focus_lock {

using weft::App;
using weft::Err;
using weft::Json;
using weft::Result;

Json change_payload(const FocusChange& change) {
  Json out = Json::object();
  if (const auto* lost = std::get_if<Lost>(&change)) {
    out["type"] = "lost";
    out["cause"] = lost->cause == LostCause::LeftApp ? "LEFT_APP" : "SWITCHED_WINDOW";
    out["at"] = lost->at;
  } else if (const auto* back = std::get_if<Returned>(&change)) {
    out["type"] = "returned";
    out["at"] = back->at;
  } else {
    // The last alternative is taken for granted: std::get throws for anything but Screens, so a
    // new kind of change needs its own branch above.
    const auto& screens = std::get<Screens>(change);
    out["type"] = "screens";
    out["count"] = screens.count;
    out["at"] = screens.at;
  }
  return out;
}

// Stops at the first failure and leaves the steps before it in force; the caller has to undo them,
// as lock does. The window is brought back from minimized first and focused last, once it has its
// final state.
Result<void> apply_window_lock(platform::WindowOps& ops, weft::Window& w) {
  if (auto r = ops.unminimize(w); !r) return r;
  if (auto r = ops.set_fullscreen(w, true); !r) return r;
  if (auto r = ops.set_keep_above(w, true); !r) return r;
  if (auto r = ops.set_closable(w, false); !r) return r;
  if (auto r = ops.set_minimizable(w, false); !r) return r;
  return ops.focus(w);
}

// Unlike the locking, this goes through every step even if one fails, so a single error cannot
// leave the rest of the window locked. If full screen and closable both fail, the error of full
// screen is returned.
Result<void> release_window_lock(platform::WindowOps& ops, weft::Window& w) {
  Result<void> first;
  auto keep = [&first](Result<void> r) {
    if (!r && first) first = std::move(r);
  };
  keep(ops.set_fullscreen(w, false));
  keep(ops.set_keep_above(w, false));
  keep(ops.set_closable(w, true));
  keep(ops.set_minimizable(w, true));
  return first;
}

FocusLockPlugin::FocusLockPlugin(FocusLockOptions options) : o_(std::move(options)) {
  if (!o_.windows) o_.windows = platform::make_x11_window_ops();
  if (!o_.files) o_.files = std::make_shared<PosixOutboxFiles>();
  if (!o_.clock) o_.clock = system_now_ms;
  // Comes after the clock is filled in, because the monitor gets a copy of it. The callback holds
  // this plugin by pointer, so the monitor must not call it once the plugin is gone.
  if (!o_.monitoring) {
    FocusMonitorOptions m;
    m.platform = platform::make_x11_focus_platform();
    m.dispatch = [this](App& app, const FocusChange& change) { dispatch(app, change); };
    m.clock = o_.clock;
    o_.monitoring = std::make_shared<FocusMonitor>(std::move(m));
  }
}

std::ostream& FocusLockPlugin::log() const { return o_.log ? *o_.log : std::cerr; }

Result<void> FocusLockPlugin::initialize(App& app, const Json&) {
  // Commands and events look these states up, so they have to exist before the first of them
  // arrives.
  app.emplace_state<FocusLock>();
  app.emplace_state<CaptureRequests>();

  std::optional<fs::path> path;
  Outbox outbox;
  if (auto dir = app.paths().app_data_dir()) {
    path = dir.value() / kOutboxFileName;
    LoadedOutbox loaded = load_outbox(*o_.files, *path, log());
    outbox = std::move(loaded.outbox);
    // Without a path the store still works with what was loaded, but it is no longer given a file
    // to write to. The same holds when there is no data folder.
    if (!loaded.writable) path.reset();
  }
  app.emplace_state<OutboxStore>(std::move(path), std::move(outbox), o_.files, o_.clock);

  // Our Quit item in place of the framework's: it does nothing while locked.
  std::vector<weft::MenuItem> menu = weft::default_menu(app.context().product_name);
  if (!menu.empty() && menu.front().submenu) {
    auto& items = menu.front().items;
    // Counts on the framework's Quit being the last entry of the first submenu; if that order
    // changes, another item would vanish here.
    if (!items.empty()) items.pop_back();
    items.push_back({kQuitItemId, "Quit " + app.context().product_name, "CmdOrCtrl+Q"});
  }
  return app.set_menu(std::move(menu));
}

Result<void> FocusLockPlugin::lock(App& app, const std::string& window) {
  FocusLock& fl = app.state<FocusLock>();
  {
    std::lock_guard commands(fl.command_lock);
    fl.with_flags([](LockFlags& f) {
      // A lock repeated while locked keeps the current spell of screens.
      if (!f.locked) f.screens_reported = false;
      f.locked = true;
      f.lost_reported = false;
    });
    fl.with_timers([](CheckTimers& t) { t = {}; });

    auto w = app.window(window);
    Result<void> applied = w ? apply_window_lock(*o_.windows, *w) : Result<void>(Err{"window not found"});
    if (!applied) {
      // Never half-locked: flags and window both go back to unlocked.
      fl.with_flags([](LockFlags& f) { f.locked = f.lost_reported = f.screens_reported = false; });
      if (w) (void)release_window_lock(*o_.windows, *w);
      if (o_.monitoring) o_.monitoring->set_scroll_monitor(app, false);
      return applied;
    }
    // Remembered for dispatch and for the window's destruction, neither of which is told which
    // window was locked.
    locked_window_ = window;
    if (o_.monitoring) o_.monitoring->set_scroll_monitor(app, true);
  }
  // The exchange lets one caller alone start the watcher, and a later lock finds it running. This
  // happens after the command lock is released, and a failure does not fail the lock.
  if (o_.monitoring && !fl.watcher_running.exchange(true) && !o_.monitoring->start_watcher(app)) {
    // The window stays locked; the next lock tries again.
    fl.watcher_running = false;
    log() << "[focus-lock] cannot start the focus watcher; this lock is not monitored" << std::endl;
  }
  return {};
}

Result<void> FocusLockPlugin::unlock(App& app, const std::string& window) {
  FocusLock& fl = app.state<FocusLock>();
  std::lock_guard commands(fl.command_lock);
  if (o_.monitoring) o_.monitoring->set_scroll_monitor(app, false);
  // The flags are cleared before the window is looked up, so even if it is gone the application
  // counts as unlocked and can be closed. Unlocking twice does nothing the second time.
  bool was_locked = fl.with_flags([](LockFlags& f) {
    bool was = f.locked;
    f.locked = f.lost_reported = f.screens_reported = false;
    return was;
  });
  if (!was_locked) return {};
  auto w = app.window(window);
  if (!w) return Err{"window not found"};
  return release_window_lock(*o_.windows, *w);
}

Result<void> FocusLockPlugin::set_capture_block(App& app, const std::string& window, bool on) {
  FocusLock& fl = app.state<FocusLock>();
  // Stores the wish and fetches the former value in one step, so a repeated request returns
  // without touching the window.
  bool before = fl.with_flags([on](LockFlags& f) { return std::exchange(f.capture_block, on); });
  if (before == on) return {};
  Result<void> r;
  auto w = app.window(window);
  if (!w) r = Err{"window not found"};
  else if (!app.on_main_thread()) r = Err{"phải gọi trên luồng chính"};
  else r = o_.windows->set_capture_block(*w, on);
  // So that the next request to block tries again.
  if (!r && on) fl.with_flags([](LockFlags& f) { f.capture_block = false; });
  return r;
}

void FocusLockPlugin::dispatch(App& app, const FocusChange& change) {
  if (std::holds_alternative<Returned>(change)) {
    // The lock is held until the event is sent, so an unlock cannot slip in between the test of
    // the flag and the restored window. Other changes only send their event and need no lock.
    FocusLock& fl = app.state<FocusLock>();
    std::lock_guard commands(fl.command_lock);
    // An unlock that ran meanwhile wins: nothing is re-applied or sent.
    if (!fl.flags().locked) return;
    if (auto w = app.window(locked_window_)) (void)apply_window_lock(*o_.windows, *w);
    (void)app.emit(kChangedEvent, change_payload(change));
    return;
  }
  (void)app.emit(kChangedEvent, change_payload(change));
}

// Returns true for every command it knows, even when it rejects the call; false means the command
// is not one of its own.
bool FocusLockPlugin::on_invoke(App& app, const std::string& command, weft::Invoke& call) {
  weft::Responder& reply = call.responder();
  const std::string& window = call.caller().window;
  auto settle = [&reply](Result<void> r) {
    if (r) reply.resolve(nullptr);
    else reply.reject(r.error());
  };
  if (command == "capabilities") {
    reply.resolve(Json(o_.windows->capabilities()));
  } else if (command == "lock") {
    settle(lock(app, window));
  } else if (command == "unlock") {
    settle(unlock(app, window));
  } else if (command == "set_capture_block") {
    auto on = call.arg<bool>("on");
    // The comma rejects the call first and then returns true, since a bad argument is still a
    // handled command.
    if (!on) return reply.reject(on.error()), true;
    settle(set_capture_block(app, window, on.value()));
  } else if (command == "outbox_push") {
    auto value = call.arg<Json>("report");
    if (!value) return reply.reject(value.error()), true;
    auto report = report_of(value.value());
    if (!report) return reply.reject(call.arg_error("report", report.error())), true;
    auto id = app.state<OutboxStore>().push(std::move(report).value());
    if (id) reply.resolve(id.value());
    else reply.reject(id.error());
  } else if (command == "outbox_list") {
    Json items = Json::array();
    for (const Item& item : app.state<OutboxStore>().list()) items.push_back(item_json(item));
    reply.resolve(std::move(items));
  } else if (command == "outbox_ack") {
    auto id = call.arg<std::uint64_t>("id");
    if (!id) return reply.reject(id.error()), true;
    app.state<OutboxStore>().ack(id.value());
    reply.resolve(nullptr);
  } else {
    return false;
  }
  return true;
}

void FocusLockPlugin::on_run_event(App& app, weft::RunEvent& event) {
  using Kind = weft::RunEvent::Kind;
  FocusLock* fl = app.try_state<FocusLock>();
  if (!fl) return;
  switch (event.kind) {
    case Kind::ExitRequested:
      // The restart after an installed update always passes.
      if (fl->flags().locked && event.code != weft::kRestartExitCode) event.prevent();
      break;
    case Kind::WindowCloseRequested:
      // Holds for any window, not only the locked one.
      if (fl->flags().locked) event.prevent();
      break;
    case Kind::MenuActivated:
      if (event.menu_id == kQuitItemId && !fl->flags().locked) app.exit(0);
      break;
    case Kind::WindowDestroyed: {
      // A lock cannot outlast its window: were it kept, the exit that follows
      // the last window would be refused and the process would live on
      // without one.
      std::lock_guard commands(fl->command_lock);
      // Other windows may go without ending the lock. Only the flags are reset, as there is no
      // window left to release.
      if (event.window != locked_window_ || !fl->flags().locked) break;
      if (o_.monitoring) o_.monitoring->set_scroll_monitor(app, false);
      fl->with_flags([](LockFlags& f) { f.locked = f.lost_reported = f.screens_reported = false; });
      break;
    }
    default:
      break;
  }
}

}  // namespace moravine::focus_lock
