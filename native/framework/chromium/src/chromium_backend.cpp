/*
 * Owns the Chromium process and the GLib loop that serves it. attach() must come first: it makes
 * the protocol client, the profile folder, the X11 connection and the download mover.
 * create_window() then starts the process, watches its pipe and asks for its targets, and run()
 * turns the loop until quit(). The callbacks share State through a raw pointer, so their sources
 * have to be removed before State is destroyed.
 */
#include "weft/chromium_backend.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "chromium_launch.hpp"
#include "chromium_window.hpp"
#include "x11_source.hpp"
#include "weft/glib_waker.hpp"

namespace weft {

// --- the backend ---

ChromiumBackend::ChromiumBackend(ChromiumOptions options) : s_(std::make_unique<State>()) {
  s_->options = std::move(options);
}

// Ends things in order: event sources, a polite close, the kill, the loop, and last the temporary
// profile.
ChromiumBackend::~ChromiumBackend() {
  for (guint id : s_->signal_sources)
    if (id) g_source_remove(id);
  if (s_->x11_source) g_source_remove(s_->x11_source);
  if (s_->read_source) g_source_remove(s_->read_source);
  if (s_->write_source) g_source_remove(s_->write_source);
  if (s_->child.pid > 0 && !s_->ended) {
    // A clean close keeps the profile sound; a Chromium that does not go
    // within a few seconds is killed with all it started.
    s_->closing = true;
    s_->client->call("Browser.close");
    // Back to blocking mode, so that the write below waits for room; on a full non-blocking pipe
    // it would give EAGAIN and the close command would not get through.
    fcntl(s_->child.commands, F_SETFL, fcntl(s_->child.commands, F_GETFL) & ~O_NONBLOCK);
    if (!s_->outgoing.empty()) (void)!write(s_->child.commands, s_->outgoing.data(), s_->outgoing.size());
    struct pollfd p{s_->child.events, POLLIN, 0};
    char buf[4096];
    // Only silent polls count, so 50 of them at 100 ms give up after about five seconds of quiet.
    // What Chromium still says is read and thrown away, lest it block on a full pipe; a read of 0
    // means it has closed its end.
    for (int rounds = 0; rounds < 50 && poll(&p, 1, 100) >= 0;) {
      if (!(p.revents & (POLLIN | POLLHUP))) {
        ++rounds;
        continue;
      }
      if (read(s_->child.events, buf, sizeof buf) <= 0) break;
    }
  }
  // Needed after a polite close too: it closes our pipe ends and reaps the process.
  s_->stop_child();
  if (s_->loop) g_main_loop_unref(s_->loop);
  // Set only when attach() made the folder itself, so a caller's profile is left alone. Removal
  // waits until the browser process has been reaped.
  if (!s_->temp_profile.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(s_->temp_profile, ignored);
  }
}

std::unique_ptr<ChromiumBackend> ChromiumBackend::create(ChromiumOptions options) {
  return std::unique_ptr<ChromiumBackend>(new ChromiumBackend(std::move(options)));
}

Result<void> ChromiumBackend::attach(BackendSink& sink, const PageSetup& page) {
  if (access(s_->options.program.c_str(), X_OK) != 0) return Err{"Chromium is not at " + s_->options.program};
  // A Chromium gone mid-write must end in the pipe's error, not in SIGPIPE
  // ending the shell. (The child gets its signals back before exec.)
  std::signal(SIGPIPE, SIG_IGN);
  // Only the address is kept: the sink must outlive its use here.
  s_->sink = &sink;
  s_->page = page;
  s_->client = std::make_unique<cdp::Client>([s = s_.get()](std::string m) { s->send_raw(std::move(m)); });
  s_->client->on_event([s = s_.get()](const std::string& m, const Json& p, const std::string& session) {
    s->on_event(m, p, session);
  });
  if (s_->options.profile_dir.empty()) {
    gchar* dir = g_dir_make_tmp("weft-chromium-XXXXXX", nullptr);
    if (!dir) return Err{"cannot make a profile folder"};
    // Written back to the options too, since create_window() takes the launch profile from there.
    s_->temp_profile = s_->options.profile_dir = dir;
    g_free(dir);
  }
  std::error_code ec;
  std::filesystem::create_directories(s_->options.profile_dir, ec);
  // Neither X11 nor the download folder is required: attach() still succeeds, and the code that
  // uses them checks for them.
  s_->x11 = chromium::X11Window::open();
  if (s_->x11)
    s_->x11_source = chromium::add_x11_source(
        *s_->x11, [](void* data) { static_cast<State*>(data)->on_x11_events(); }, s_.get());
  auto mover = chromium::DownloadMover::create(std::filesystem::path(s_->options.profile_dir) / "downloads-in-progress");
  if (mover) s_->downloads = std::move(mover).value();
  else std::fprintf(stderr, "weft: downloads are off: %s\n", mover.error().c_str());
  return {};
}

void ChromiumBackend::run(MainQueue& queue) {
  s_->loop = g_main_loop_new(nullptr, FALSE);
  // GLib calls this from the loop, not inside the signal handler, so the sink may do ordinary
  // work. It asks for termination and leaves the loop running; the source stays for a repeated
  // signal.
  auto on_signal = [](gpointer data) -> gboolean {
    auto* state = static_cast<State*>(data);
    if (state->sink) state->sink->on_terminate();
    return G_SOURCE_CONTINUE;
  };
  s_->signal_sources[0] = g_unix_signal_add(SIGTERM, on_signal, s_.get());
  s_->signal_sources[1] = g_unix_signal_add(SIGINT, on_signal, s_.get());
  {
    GlibWaker waker(queue);
    g_main_loop_run(s_->loop);
  }
  for (guint& id : s_->signal_sources) {
    if (id) g_source_remove(id);
    // Zeroed so that the destructor does not remove the same source again.
    id = 0;
  }
}

void ChromiumBackend::quit() {
  // Before run() there is no loop, and the call does nothing.
  if (s_->loop) g_main_loop_quit(s_->loop);
}

Result<std::unique_ptr<WindowImpl>> ChromiumBackend::create_window(const WindowConfig& config) {
  if (!s_->client) return Err{"the backend is not attached"};
  // A child still held refuses a new window even when no window is set.
  if (s_->window || s_->child.pid > 0) return Err{"the Chromium window is the only window"};
  chromium::LaunchSettings launch;
  launch.program = s_->options.program;
  launch.profile_dir = s_->options.profile_dir;
  launch.app_id = s_->options.app_id;
  launch.width = config.width;
  launch.height = config.height;
  launch.fake_media = s_->options.fake_media;
  launch.show_output = s_->options.show_output;
  launch.as_root = geteuid() == 0;
  // Done before the start, because Chromium reads its preferences then. A failure is reported, and
  // the launch goes on with the profile as it is.
  if (auto prepared = chromium::prepare_profile(launch.profile_dir); !prepared)
    std::fprintf(stderr, "weft: %s\n", prepared.error().c_str());
  auto child = chromium::spawn_with_pipe(chromium::chromium_argv(launch), launch.show_output);
  if (!child) return std::move(child).take_error();
  s_->child = child.value();
  // Hang-up and error wake the reader as well, so that it reaches the end of the pipe and reports
  // it.
  s_->read_source = g_unix_fd_add(
      s_->child.events, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](gint, GIOCondition, gpointer data) -> gboolean {
        auto* st = static_cast<State*>(data);
        st->on_readable();
        if (st->ended) {
          st->read_source = 0;
          return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
      },
      s_.get());
  auto win = std::make_unique<ChromiumWin>(s_.get(), config);
  // The caller owns the window; State keeps a plain pointer to route events to it.
  s_->window = win.get();
  win->start_watches();
  // Asked for only once the window is set, as on_event() drops whatever comes without one.
  s_->client->call("Target.setDiscoverTargets", {{"discover", true}});
  return std::unique_ptr<WindowImpl>(std::move(win));
}

void ChromiumBackend::set_menu(const std::vector<MenuItem>& items) {
  s_->menu = items;
  s_->keys = chromium::key_grabs(items);
  // The menu may be set before there is a window; the keys are then just stored.
  if (s_->window && !s_->window->gone()) s_->window->grab_keys();
}

pid_t ChromiumBackend::browser_pid() const { return s_->ended ? -1 : s_->child.pid; }

void ChromiumBackend::evaluate(const std::string& script, std::function<void(Result<Json>)> done) {
  if (!s_->window) return done(Err{"no window"});
  // The newline keeps a script that ends in a line comment, such as "return 1 // one", from
  // swallowing the closing brackets.
  std::string expression = "(async () => {" + script + "\n})()";
  s_->window->page_call("Runtime.evaluate", {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}, {"userGesture", true}},
                        [done](Result<Json> r) {
                          if (!r) return done(std::move(r).take_error());
                          // A script that throws still gets a successful protocol answer, with the
                          // exception inside. Its description is preferred, as it names the error
                          // where `text` may say little more than "Uncaught".
                          if (r->contains("exceptionDetails")) {
                            const Json& d = (*r)["exceptionDetails"];
                            std::string text = d.value("text", "script failed");
                            if (d.contains("exception") && d["exception"].contains("description"))
                              text = d["exception"]["description"].get<std::string>();
                            return done(Err{text});
                          }
                          const Json& result = r->value("result", Json::object());
                          // A script that returns nothing has no `value` in its result, and `done`
                          // gets JSON null.
                          done(result.value("value", Json()));
                        });
}

}  // namespace weft
