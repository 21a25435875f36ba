#pragma once
// The application's own scheme: each request goes to the framework's
// protocol handler and its answer back to WebKit. `data` is the backend's
// state.
#include <glib.h>
#include <webkit2/webkit2.h>

namespace weft::gtk {

void serve_scheme(WebKitURISchemeRequest* request, gpointer data);

}  // namespace weft::gtk
