#pragma once
// Saves the page's own Blob downloads (a PNG export) into the user's
// Downloads folder under the page's file name; every other download is
// cancelled.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace weft::gtk {

void watch_downloads(WebKitWebContext* context, std::function<bool(const std::string&)> own_page);

}  // namespace weft::gtk
