#pragma once
// What the Chromium backend holds while it runs: the browser child, its
// DevTools pipe and client, the X11 side and the one window.
#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cdp_client.hpp"
#include "cdp_framing.hpp"
#include "chromium_launch.hpp"
#include "download_mover.hpp"
#include "key_grabs.hpp"
#include "x11_window.hpp"
#include "weft/chromium_backend.hpp"

namespace weft {

inline std::string base64(std::span<const std::uint8_t> bytes) {
  gchar* b64 = g_base64_encode(bytes.data(), bytes.size());
  std::string out = b64;
  g_free(b64);
  return out;
}

class ChromiumWin;

struct ChromiumBackend::State {
  ChromiumOptions options;
  BackendSink* sink = nullptr;
  PageSetup page;
  GMainLoop* loop = nullptr;
  guint signal_sources[2] = {0, 0};
  std::vector<MenuItem> menu;
  std::vector<chromium::KeyGrab> keys;  // the menu's accelerators

  chromium::Child child;
  guint read_source = 0;
  guint write_source = 0;
  cdp::NulFramer framer;
  std::string outgoing;  // framed messages the pipe has not taken yet
  std::unique_ptr<cdp::Client> client;
  bool ended = false;     // the pipe is gone
  bool closing = false;   // we asked Chromium to close
  std::string temp_profile;
  std::unique_ptr<chromium::DownloadMover> downloads;
  std::unique_ptr<chromium::X11Window> x11;  // absent without an X display
  guint x11_source = 0;

  ChromiumWin* window = nullptr;

  void send_raw(std::string message);
  void flush();
  void on_readable();
  void on_pipe_end(const char* why);
  void on_event(const std::string& method, const Json& params, const std::string& session);
  void stop_child();
  void on_x11_events();
  void open_external(const std::string& url) {
    if (options.open_external) options.open_external(url);
    else std::fprintf(stderr, "weft: no way to open %s outside the window\n", url.c_str());
  }
};

}  // namespace weft
