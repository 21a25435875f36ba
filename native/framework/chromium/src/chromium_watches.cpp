#include <glib.h>

#include <cstdio>

#include "chromium_window.hpp"

namespace weft {

// --- watching the window and its page ---

void ChromiumWin::start_watches() {
  if (s_->x11)
    find_timer_ = g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
          auto* w = static_cast<ChromiumWin*>(data);
          if (!w->on_screen()) return G_SOURCE_CONTINUE;
          w->find_timer_ = 0;
          return G_SOURCE_REMOVE;
        },
        this);
  probe_timer_ = g_timeout_add(
      s_->options.page_probe_ms,
      [](gpointer data) -> gboolean {
        static_cast<ChromiumWin*>(data)->probe_page();
        return G_SOURCE_CONTINUE;
      },
      this);
}

void ChromiumWin::probe_page() {
  if (!navigated_ || session_.empty() || gone_) return;
  switch (hang_.tick(chromium::HangWatch::Clock::now())) {
    case chromium::HangWatch::Step::Wait:
      return;
    case chromium::HangWatch::Step::Probe:
      page_call("Runtime.evaluate", {{"expression", "0"}},
                [life = std::weak_ptr<int>(life_), this, n = hang_.probe()](Result<Json>) {
                  if (!life.expired()) hang_.answered(n);
                });
      return;
    case chromium::HangWatch::Step::Hung:
      // A hung page is as lost as a crashed one, and may hold the window in
      // a state only the page can undo: its renderer is ended (the crash is
      // delivered between the page's own script steps), and the crash path
      // reloads it.
      std::fprintf(stderr, "weft: the page stopped answering; its renderer is ended\n");
      page_call("Page.crash");
      return;
  }
}

}  // namespace weft
