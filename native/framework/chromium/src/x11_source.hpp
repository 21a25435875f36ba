#pragma once
// The X connection on GLib's loop. Readable data on its fd is not the only
// sign of events: a request's reply makes Xlib read all that came before
// it into its own queue, after which the fd is quiet though events wait.
// This source is ready in either case.

#include <glib.h>

#include "x11_window.hpp"

namespace weft::chromium {

// Calls `on_events(data)` whenever events wait; the source's id, for
// g_source_remove.
guint add_x11_source(X11Window& x11, void (*on_events)(void*), void* data);

}  // namespace weft::chromium
