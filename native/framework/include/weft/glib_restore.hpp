#pragma once
// Bringing back a window that may not be minimised, on a timer of GLib's
// default context (the loop of both backends): restored at once, then
// asked again on each tick until it is shown and active, the asks run out,
// or it is stopped. The backend says what the window looks like and does
// the asking.

#include <glib.h>

#include <cstdio>
#include <functional>
#include <utility>

#include "weft/restore_retry.hpp"

namespace weft {

class GlibRestore {
 public:
  struct Hooks {
    std::function<bool()> shown;   // mapped and not minimised
    std::function<bool()> active;  // the window the manager has made active
    // Asked for the restore steps only: Restore (map and activate) or Activate.
    std::function<void(RestoreRetry::Step)> ask;
  };
  explicit GlibRestore(Hooks hooks) : hooks_(std::move(hooks)) {}
  ~GlibRestore() { stop(); }
  GlibRestore(const GlibRestore&) = delete;
  GlibRestore& operator=(const GlibRestore&) = delete;

  // Seen minimised (again): restored now, and from then on until back.
  void minimised() {
    retry_.minimised();
    hooks_.ask(RestoreRetry::Step::Restore);
    if (!timer_) timer_ = g_timeout_add(RestoreRetry::kTickMs, &GlibRestore::on_tick, this);
  }
  void stop() {
    retry_.stop();
    if (timer_) g_source_remove(timer_);
    timer_ = 0;
  }
  bool running() const { return retry_.running(); }

 private:
  static gboolean on_tick(gpointer data) {
    auto* self = static_cast<GlibRestore*>(data);
    const bool shown = self->hooks_.shown();
    switch (const auto step = self->retry_.tick(shown, shown && self->hooks_.active())) {
      case RestoreRetry::Step::Restore:
      case RestoreRetry::Step::Activate:
        self->hooks_.ask(step);
        return G_SOURCE_CONTINUE;
      case RestoreRetry::Step::GaveUp:
        std::fprintf(stderr, "weft: the window manager does not bring the window back from a minimise\n");
        break;
      case RestoreRetry::Step::Done:
      case RestoreRetry::Step::Idle:
        break;
    }
    self->timer_ = 0;
    return G_SOURCE_REMOVE;
  }

  Hooks hooks_;
  RestoreRetry retry_;
  guint timer_ = 0;
};

}  // namespace weft
