#pragma once
// The main queue's waker on GLib's default context, for the backends whose
// loop is GLib's: an idle source that says "drain now" (the queue keeps the
// order). A wake-up still pending when the loop ends must not reach a queue
// that is gone by the time a later loop on this context runs it, so each
// pending wake-up holds a flag that the end of the loop clears.

#include <glib.h>

#include <memory>

#include "weft/main_queue.hpp"

namespace weft {

class GlibWaker {
 public:
  explicit GlibWaker(MainQueue& queue) : queue_(queue), live_(std::make_shared<bool>(true)) {
    queue_.set_waker([q = &queue_, live = live_] { wake(q, live); });
    wake(&queue_, live_);
  }
  ~GlibWaker() {
    queue_.set_waker(nullptr);
    *live_ = false;
  }
  GlibWaker(const GlibWaker&) = delete;
  GlibWaker& operator=(const GlibWaker&) = delete;

 private:
  struct Wake {
    MainQueue* queue;
    std::shared_ptr<bool> live;
  };
  static void wake(MainQueue* q, const std::shared_ptr<bool>& live) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* w = static_cast<Wake*>(data);
          if (*w->live) w->queue->drain();
          return G_SOURCE_REMOVE;
        },
        new Wake{q, live}, [](gpointer data) { delete static_cast<Wake*>(data); });
  }

  MainQueue& queue_;
  std::shared_ptr<bool> live_;
};

}  // namespace weft
