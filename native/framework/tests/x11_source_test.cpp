// The loop's source of the X connection, on a private X display: events
// reach the backend however Xlib came to read them.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "x11_source.hpp"
#include "x11_window.hpp"

namespace weft::chromium {
namespace {

struct Seen {
  X11Window* x11;
  int titles = 0;
};

void take(void* data) {
  auto* seen = static_cast<Seen*>(data);
  if (seen->x11->take_events().title_changed) ++seen->titles;
}

// Another client renames a watched window; a reply read on our connection
// before the loop runs has taken the event off the socket along with it.
TEST(X11Source, EventsXlibReadWithAReplyStillReachTheLoop) {
  auto x11 = X11Window::open();
  ASSERT_TRUE(x11) << "no X display";
  Display* other = XOpenDisplay(nullptr);
  ASSERT_TRUE(other);
  ::Window w = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
  XSync(other, False);
  x11->watch(w);
  (void)x11->mapped(w);  // a round trip: the watch is in place

  Seen seen{x11.get()};
  guint source = add_x11_source(*x11, take, &seen);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  ASSERT_EQ(seen.titles, 0);

  const struct {
    const char* name;
    bool reply_first;  // a request of ours answered before the loop runs
  } cases[] = {{"the event read off the socket by the loop", false}, {"the event read along with a reply", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = seen.titles;
    XStoreName(other, w, c.name);
    XSync(other, False);  // the event is on its way to us
    if (c.reply_first) {
      (void)x11->has_title(w, "");
      ASSERT_TRUE(x11->queued()) << "the reply did not bring the event along";
    }
    // On the socket, the loop waits for it; in hand, its first turn takes it.
    g_main_context_iteration(nullptr, !c.reply_first);
    EXPECT_EQ(seen.titles, before + 1);
  }

  g_source_remove(source);
  XDestroyWindow(other, w);
  XCloseDisplay(other);
}

}  // namespace
}  // namespace weft::chromium
