#pragma once
// The lock's window requests in memory, for tests: each window's state by
// label, every request in order, and requests made to fail.

#include <map>
#include <mutex>
#include <set>

#include "platform/window_ops.hpp"

namespace moravine::focus_lock::platform {

class FakeWindowOps final : public WindowOps {
 public:
  struct State {
    bool minimized = false;
    bool fullscreen = false;
    bool above = false;
    bool closable = true;
    bool minimizable = true;
    bool focused = false;
    bool capture_blocked = false;
    friend bool operator==(const State&, const State&) = default;
  };

  weft::Result<void> unminimize(weft::Window& w) override {
    return op(w, "unminimize", [](State& s) { s.minimized = false; });
  }
  weft::Result<void> set_fullscreen(weft::Window& w, bool on) override {
    return op(w, on ? "fullscreen on" : "fullscreen off", [on](State& s) { s.fullscreen = on; });
  }
  weft::Result<void> set_keep_above(weft::Window& w, bool on) override {
    return op(w, on ? "above on" : "above off", [on](State& s) { s.above = on; });
  }
  weft::Result<void> set_closable(weft::Window& w, bool on) override {
    return op(w, on ? "closable on" : "closable off", [on](State& s) { s.closable = on; });
  }
  weft::Result<void> set_minimizable(weft::Window& w, bool on) override {
    return op(w, on ? "minimizable on" : "minimizable off", [on](State& s) { s.minimizable = on; });
  }
  weft::Result<void> focus(weft::Window& w) override {
    return op(w, "focus", [](State& s) { s.focused = true; });
  }
  std::vector<std::string> capabilities() const override {
    if (can_block_capture) return {kCapabilityFocusLock, kCapabilityCaptureBlock};
    return {kCapabilityFocusLock};
  }
  weft::Result<void> set_capture_block(weft::Window& w, bool on) override {
    if (!can_block_capture && on) {
      std::lock_guard lock(mu_);
      calls_.push_back("capture on");
      return weft::Err{"cannot block capture"};
    }
    return op(w, on ? "capture on" : "capture off", [on](State& s) { s.capture_blocked = on; });
  }

  // --- test controls ---

  bool can_block_capture = true;
  // The requests by name ("above on") that fail, each time, with "<name> failed".
  void fail(std::set<std::string> names) {
    std::lock_guard lock(mu_);
    failing_ = std::move(names);
  }
  // The requests since the last call, in order.
  std::vector<std::string> take_calls() {
    std::lock_guard lock(mu_);
    return std::exchange(calls_, {});
  }
  State state(const std::string& label) {
    std::lock_guard lock(mu_);
    return windows_[label];
  }
  void set_state(const std::string& label, State s) {
    std::lock_guard lock(mu_);
    windows_[label] = s;
  }

 private:
  template <class F>
  weft::Result<void> op(weft::Window& w, const std::string& name, F change) {
    std::lock_guard lock(mu_);
    calls_.push_back(name);
    if (failing_.count(name)) return weft::Err{name + " failed"};
    change(windows_[w.label()]);
    return {};
  }

  std::mutex mu_;
  std::set<std::string> failing_;
  std::vector<std::string> calls_;
  std::map<std::string, State> windows_;
};

}  // namespace moravine::focus_lock::platform
