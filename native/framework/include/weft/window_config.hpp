#pragma once
#include <string>
#include <vector>

namespace weft {

// One window record of the application's configuration.
struct WindowConfig {
  std::string label;
  bool create = true;   // created by the framework when the loop is ready
  std::string url;      // relative: an embedded page; absolute: that URL
  std::string title;
  int width = 1280;
  int height = 800;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool decorated = true;
  bool visible = true;
  bool focus = true;
  bool fullscreen = false;
  bool always_on_top = false;
  bool drag_drop = true;        // false: file drops reach the page
  bool accept_first_mouse = false;
  std::string icon;             // path of the window icon image, if any
  // The window icon as encoded images (PNG) in several sizes, the window
  // manager choosing among them; used when `icon` is empty.
  std::vector<std::string> icon_images;
};

struct Monitor {
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;
  double scale = 1.0;
  bool primary = false;
};

}  // namespace weft
