// A small application on a real window backend (WebKitGTK, or Chromium with
// --backend chromium), for the end-to-end tests: it serves fixture pages
// under the application protocol, offers a few test commands and listens on
// a control socket.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "weft/chromium_backend.hpp"
#include "weft/gtk_backend.hpp"
#include "weft/test_control.hpp"

using namespace weft;
namespace fs = std::filesystem;

namespace {

struct Options {
  std::string fixtures = ".";
  // Left empty, no control socket is opened.
  std::string control;
  std::string url = "index.html";
  std::vector<std::string> remote;
  std::vector<std::string> foreign;
  bool real_xdg_open = false;    // --open-links xdg-open: outside links go to xdg-open on PATH
  bool unblock_popups = false;   // --popups unblocked: WebKit's pop-up blocker off
  bool allow_capture = false;    // --capture allow: a display-capture hook that allows
  bool chromium = false;         // --backend chromium|webkitgtk
};

// The extension is compared as written, case included. Browsers refuse module scripts that lack a
// JavaScript type, so .mjs has to be listed beside .js.
std::string content_type(const fs::path& p) {
  std::string ext = p.extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".json") return "application/json";
  return "application/octet-stream";
}

ProtocolResponse serve_fixture(const fs::path& root, const ProtocolRequest& req) {
  // The leading slash must go: joining root with an absolute path would drop root and give the
  // absolute path alone.
  fs::path rel = fs::path(req.path == "/" ? "/index.html" : req.path).relative_path();
  // The path is checked part by part, so a name that merely contains two dots, such as a..b.js, is
  // still served.
  for (const auto& part : rel)
    if (part == "..") return {403, {}, {}};
  fs::path file = root / rel;
  std::ifstream in(file, std::ios::binary);
  if (!in) return {404, {{"Content-Type", "text/plain"}}, Bytes{'n', 'o'}};
  std::stringstream buf;
  buf << in.rdbuf();
  std::string s = buf.str();
  // The open CORS header lets pages of other origins read the fixtures too.
  return {200, {{"Content-Type", content_type(file)}, {"Access-Control-Allow-Origin", "*"}}, Bytes(s.begin(), s.end())};
}

// Returns true once a command is taken, even when it is rejected or answered later, and false for
// a name it does not know. The comma in the return statements runs the reply first and then yields
// true.
bool handle(App& app, Invoke& call) {
  const std::string& cmd = call.command();
  Responder& reply = call.responder();
  if (cmd == "test_echo") {
    auto v = call.arg<Json>("value");
    return v ? reply.resolve(v.value()) : reply.reject(v.error()), true;
  }
  if (cmd == "test_bytes") {
    if (!call.bytes()) return reply.reject("raw bytes expected"), true;
    // The bytes go back reversed, 1 2 3 as 3 2 1, so a test can tell that they reached this
    // handler and were not merely echoed on the way.
    Bytes b(call.bytes()->rbegin(), call.bytes()->rend());
    return reply.resolve_bytes(std::move(b)), true;
  }
  if (cmd == "test_headers") {
    Json h = Json::object();
    for (const auto& [k, v] : call.headers()) h[k] = v;
    return reply.resolve(h), true;
  }
  if (cmd == "test_error") {
    auto m = call.arg<std::string>("message");
    // Both outcomes reject: with the given message, or with the reason why the argument could not
    // be read.
    return reply.reject(m ? m.value() : m.error()), true;
  }
  if (cmd == "test_emit") {
    auto event = call.arg<std::string>("event");
    if (!event) return reply.reject(event.error()), true;
    // The payload may be left out, in which case null is emitted.
    Json payload = call.arg<std::optional<Json>>("payload").value().value_or(Json());
    reply.resolve(nullptr);
    // The event is sent from a thread of its own, which exercises emit outside the thread that
    // handles the command. The thread is detached, so it holds copies of all it uses.
    std::thread([app, e = event.value(), payload] { (void)app.emit(e, payload); }).detach();
    return true;
  }
  if (cmd == "test_later") {
    auto ms = call.arg<std::uint32_t>("ms");
    if (!ms) return reply.reject(ms.error()), true;
    Json value = call.arg<std::optional<Json>>("value").value().value_or(Json());
    // The responder is copied because the work below runs after this function has returned, when
    // the reference into the call may no longer be valid.
    Responder r = reply;
    app.spawn_blocking([r, value, ms = ms.value()]() mutable {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      r.resolve(value);
    });
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Options come in pairs of name and value, hence the step of two.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--fixtures") o.fixtures = v;
    else if (k == "--control") o.control = v;
    else if (k == "--url") o.url = v;
    else if (k == "--remote-origin") o.remote.push_back(v);
    else if (k == "--foreign-origin") o.foreign.push_back(v);
    else if (k == "--open-links" && v == "xdg-open") o.real_xdg_open = true;
    else if (k == "--popups" && v == "unblocked") o.unblock_popups = true;
    else if (k == "--capture" && v == "allow") o.allow_capture = true;
    else if (k == "--backend" && (v == "chromium" || v == "webkitgtk")) o.chromium = v == "chromium";
    else {
      // A known option with a value it does not accept, such as --popups blocked, also ends up
      // here.
      std::cerr << "unknown option " << k << "\n";
      return 2;
    }
  }

  Context ctx;
  ctx.product_name = "Weft Test";
  ctx.version = "0.0.0";
  ctx.identifier = "dev.weft.testshell";
  WindowConfig w;
  w.label = "main";
  w.create = true;
  w.url = o.url;
  w.title = "Weft Test";
  w.width = 1280;
  w.height = 800;
  w.min_width = 1024;
  w.min_height = 700;
  ctx.windows = {w};
  Capability ours;
  ours.identifier = "test";
  ours.windows = {"main"};
  // These origins get the same commands as the application's own pages; those given with
  // --foreign-origin go into the second capability, which lists none.
  for (const auto& r : o.remote) ours.remote.push_back(OriginPattern::parse(r).value());
  ours.commands = {"test_echo", "test_bytes", "test_headers", "test_error", "test_emit", "test_later",
                   "plugin:event|listen", "plugin:event|unlisten", "plugin:window|set_title",
                   "plugin:window|destroy"};
  Capability foreign;  // pages we may show, with no command at all
  foreign.identifier = "foreign";
  foreign.windows = {"main"};
  // Both capabilities name the window main, so this one has to leave out the application's own
  // pages explicitly.
  foreign.app_protocol = false;
  for (const auto& f : o.foreign) foreign.remote.push_back(OriginPattern::parse(f).value());
  ctx.acl = Acl({ours, foreign});

  // Prints the link in place of opening it, so a test can read it from the output; endl flushes,
  // which matters when the output is a pipe.
  auto open_link = [](const std::string& url) { std::cout << "weft-test-shell: open " << url << std::endl; };
  std::unique_ptr<Backend> backend;
  // Filled in for Chromium alone; with WebKitGTK it stays empty and is handed to the control
  // socket that way.
  std::optional<WindowDriver> driver;
  if (o.chromium) {
    // WebKit's pop-up blocker and the shell's capture hook have no part in
    // this window: Chromium asks with its own picker.
    if (o.unblock_popups || o.allow_capture) {
      std::cerr << "weft-test-shell: --popups and --capture are options of the WebKitGTK window\n";
      return 2;
    }
    ChromiumOptions options;
    options.app_id = ctx.identifier;
    options.fake_media = true;
    // The variable only has to be set; its value is not looked at.
    options.show_output = std::getenv("MORAVINE_CHROMIUM_OUTPUT") != nullptr;
    if (!o.real_xdg_open) options.open_external = open_link;
    auto c = ChromiumBackend::create(std::move(options));
    // The driver's functions keep this raw pointer. It stays good when the unique_ptr is moved
    // below, since the move hands over ownership and leaves the object where it is, but the
    // functions must not be called once the backend is gone.
    ChromiumBackend* b = c.get();
    driver = WindowDriver{
        [b](const std::string& script, WindowDriver::Done done) { b->evaluate(script, std::move(done)); },
        [b](WindowDriver::Done done) { b->window_state(std::move(done)); },
        [b](WindowDriver::Done done) { b->request_close(std::move(done)); },
        [b](WindowDriver::Done done) { b->minimize(std::move(done)); },
        [b](WindowDriver::Done done) { b->crash_page(std::move(done)); },
        [b](const std::string& url, WindowDriver::Done done) { b->navigate(url, std::move(done)); },
        [b](WindowDriver::Done done) { b->page_url(std::move(done)); },
        [b](WindowDriver::Done done) { b->start_times(std::move(done)); },
    };
    backend = std::move(c);
  } else {
    GtkOptions options;
    options.test_build = true;
    if (!o.real_xdg_open) options.open_external = open_link;
    options.mock_capture_devices = true;  // so that pages can ask for devices at all
    options.unblock_script_windows = o.unblock_popups;
    auto g = GtkBackend::create(std::move(options));
    // The hook has to be set before the backend is moved away below. It prints the address and
    // allows the capture at once, without asking.
    if (o.allow_capture)
      g->set_display_capture_hook([](const std::string&, const std::string& url, std::function<void(bool)> decide) {
        std::cout << "weft-test-shell: capture " << url << std::endl;
        decide(true);
      });
    backend = std::move(g);
  }
  // Declared out here because the setup function fills it by reference and it must last for the
  // whole run.
  std::unique_ptr<TestControl> control;
  // Made absolute once, so that a later change of the working folder does not affect which files
  // are served.
  fs::path root = fs::absolute(o.fixtures);
  Builder b(std::move(backend));
  b.app_protocol([root](const ProtocolRequest& req) { return serve_fixture(root, req); })
      .invoke_handler(handle)
      .setup([&](App& app) -> Result<void> {
        // The framework's own Quit item, inside its submenu.
        if (auto r = app.set_menu(default_menu(app.context().product_name)); !r) return r;
        if (!o.control.empty()) {
          auto c = TestControl::start(app, o.control, driver);
          if (!c) return Err{"control socket: " + c.error()};
          control = std::move(c).value();
        }
        // Printed after the control socket has started, so whoever waits for this line can connect
        // straight away.
        std::cout << "weft-test-shell: ready" << std::endl;
        return {};
      });
  auto app = b.build(ctx);
  if (!app) {
    std::cerr << "weft-test-shell: " << app.error() << "\n";
    // A failed build ends with 1, while wrong options end with 2.
    return 1;
  }
  int code = app.value().run();
  // Locals are destroyed in reverse order, which would end the application before the control
  // declared above it. The control was started on that application, so it is closed here first.
  control.reset();
  return code;
}
