#pragma once
// The focus platform in memory, for tests: what the next checks see, the
// scroll listener, and how often the check asked.

#include <mutex>

#include "platform/focus_platform.hpp"

namespace moravine::focus_lock::platform {

class FakeFocusPlatform final : public FocusPlatform {
 public:
  struct Scene {
    bool has_window = true;
    bool front = true;
    bool key = true;
    bool mouse_in = true;
    std::optional<Rect> bounds = Rect{0, 0, 1920, 1080};
    std::vector<StackedWindow> above{};
    std::optional<bool> minimized = false;
    std::optional<std::uint32_t> monitors = 1;
  };

  std::unique_ptr<FocusView> view(weft::Window&) override {
    std::lock_guard lock(mu_);
    ++views_;
    if (!scene_.has_window) return nullptr;
    return std::make_unique<View>(this, scene_);
  }
  std::optional<std::uint32_t> monitor_count(weft::Window&) override {
    std::lock_guard lock(mu_);
    return scene_.monitors;
  }
  void set_scroll_listener(weft::Window* w, Post post, std::function<void()> on_scroll) override {
    std::lock_guard lock(mu_);
    listening_ = w != nullptr && on_scroll != nullptr;
    post_ = listening_ ? std::move(post) : Post{};
    on_scroll_ = listening_ ? std::move(on_scroll) : std::function<void()>{};
  }

  // --- test controls ---

  void set(Scene s) {
    std::lock_guard lock(mu_);
    scene_ = std::move(s);
  }
  Scene scene() {
    std::lock_guard lock(mu_);
    return scene_;
  }
  // Runs during the next check's questions, as if on another thread meanwhile.
  void during_check(std::function<void()> f) {
    std::lock_guard lock(mu_);
    during_ = std::move(f);
  }
  int views() {
    std::lock_guard lock(mu_);
    return views_;
  }
  bool listening() {
    std::lock_guard lock(mu_);
    return listening_;
  }
  // A wheel step in another application: handed to the main thread. False
  // without a listener.
  bool scroll() {
    std::lock_guard lock(mu_);
    if (!listening_) return false;
    return post_(on_scroll_);
  }

 private:
  class View final : public FocusView {
   public:
    View(FakeFocusPlatform* p, Scene s) : p_(p), s_(std::move(s)) {}
    bool front() override { return s_.front; }
    bool key_window() override { return s_.key; }
    bool pointer_on_window_monitor() override { return s_.mouse_in; }
    std::optional<Rect> bounds() override {
      std::function<void()> during;
      {
        std::lock_guard lock(p_->mu_);
        during = std::exchange(p_->during_, {});
      }
      if (during) during();
      return s_.bounds;
    }
    std::vector<StackedWindow> windows_above(const Rect&) override { return s_.above; }
    std::optional<bool> minimized() override { return s_.minimized; }

   private:
    FakeFocusPlatform* p_;
    Scene s_;
  };

  std::mutex mu_;
  Scene scene_;
  int views_ = 0;
  bool listening_ = false;
  Post post_;
  std::function<void()> on_scroll_;
  std::function<void()> during_;
};

}  // namespace moravine::focus_lock::platform
