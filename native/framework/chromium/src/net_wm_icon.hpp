#pragma once
// The window's icon for X11's _NET_WM_ICON, from the application's PNG
// images: per image its width, height and then its pixels as ARGB, one
// 32-bit value each (Xlib hands format-32 data as longs). Images that do not
// decode are left out.

#include <string>
#include <vector>

namespace weft::chromium {

std::vector<unsigned long> net_wm_icon(const std::vector<std::string>& png_images);

}  // namespace weft::chromium
