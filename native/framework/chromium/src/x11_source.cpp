/*
 * A custom GSource: prepare looks at Xlib's queue before the loop sleeps, check at the fd and the
 * queue after it, and dispatch runs the callback.
 */
#include "x11_source.hpp"

namespace weft::chromium {

namespace {

struct Source {
  // Must stay first: the callbacks get a GSource* and cast it to Source*.
  GSource base;
  GPollFD poll;
  X11Window* x11;
  void (*on_events)(void*);
  void* data;
};

gboolean prepare(GSource* s, gint* timeout) {
  *timeout = -1;
  return reinterpret_cast<Source*>(s)->x11->queued();
}

gboolean check(GSource* s) {
  auto* src = reinterpret_cast<Source*>(s);
  return (src->poll.revents & G_IO_IN) || src->x11->queued();
}

gboolean dispatch(GSource* s, GSourceFunc, gpointer) {
  auto* src = reinterpret_cast<Source*>(s);
  src->on_events(src->data);
  return G_SOURCE_CONTINUE;
}

GSourceFuncs funcs = {prepare, check, dispatch, nullptr, nullptr, nullptr};

}  // namespace

// x11 and data are kept as plain pointers and must outlive the source.
guint add_x11_source(X11Window& x11, void (*on_events)(void*), void* data) {
  auto* src = reinterpret_cast<Source*>(g_source_new(&funcs, sizeof(Source)));
  src->poll.fd = x11.fd();
  src->poll.events = G_IO_IN;
  src->poll.revents = 0;
  src->x11 = &x11;
  src->on_events = on_events;
  src->data = data;
  g_source_add_poll(&src->base, &src->poll);
  guint id = g_source_attach(&src->base, nullptr);
  // The main context holds its own reference once attached.
  g_source_unref(&src->base);
  return id;
}

}  // namespace weft::chromium
