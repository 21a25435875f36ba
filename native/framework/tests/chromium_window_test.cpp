// Debian's Chromium as the window, on a private X display: the IPC gate,
// the request rules, new windows, downloads, devices, the close a guard
// refuses, media, and no Chromium left behind whichever side is killed.
// Each case waits for the page to report (the `report` command) or for the
// application to end.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/prctl.h>

#include <cerrno>
#include <cstring>

#include "temp_folder.hpp"
#include "weft/app.hpp"
#include "weft/chromium_backend.hpp"

namespace weft {
namespace {

using testing_support::TempFolder;

// Answers every request with a small page and counts the connections.
class CountingServer {
 public:
  CountingServer() {
    // Close-on-exec, here and on accepted connections, keeps a Chromium started meanwhile from
    // inheriting the sockets.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 16);
    // The port was left at 0, so the kernel chose a free one; getsockname tells which.
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        if (stopping_) {
          close(c);
          return;
        }
        // Counted before anything is read, so a connection that never sends a request counts as
        // well.
        ++connections_;
        char buf[4096];
        (void)!read(c, buf, sizeof buf);
        // Content-Length must match the body: 15 for the doctype, 3 and 4 for the tags and 5 for
        // the word make 27.
        const char* page =
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 27\r\nConnection: close\r\n\r\n"
            "<!doctype html><p>shown</p>";
        (void)!write(c, page, std::strlen(page));
        close(c);
      }
    });
  }
  ~CountingServer() {
    // Set before the shutdown, so that a connection accepted in the last moment is closed and not
    // counted.
    stopping_ = true;
    // Wakes the thread blocked in accept4, which close alone would not do; without it the join
    // below could wait forever.
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Hands each committed document of the window to the test.
class PageWatch final : public Plugin {
 public:
  explicit PageWatch(std::function<void(const std::string&)>& hook) : hook_(hook) {}
  std::string name() const override { return "page-watch"; }
  void on_page_load(App&, const std::string&, const std::string& url) override {
    if (hook_) hook_(url);
  }

 private:
  // A reference, so the test may set or change the hook after the plugin was made. Its owner has
  // to outlive the plugin.
  std::function<void(const std::string&)>& hook_;
};

// One application with its Chromium window on `index.html` of `pages`.
struct WindowRun {
  // A test fills in the pages and callbacks, then calls build() and run(). foreign and on_event
  // must be set before build(), which reads them once; pages and the other callbacks are looked up
  // when needed. The handlers hold this, so the object must not move.
  TempFolder home{"weft-chromium-window"};
  std::map<std::string, std::string> pages;
  std::vector<std::string> foreign;  // origins shown, without commands
  std::vector<std::string> opened;   // what went to the user's browser
  std::vector<std::string> downloads;
  std::vector<Json> reports;
  // Called with each report; returns whether the run is over.
  std::function<bool(App&, const Json&)> on_report = [](App&, const Json&) { return true; };
  std::function<void(App&, RunEvent&)> on_event;
  std::function<void(const std::string&)> on_refused;
  std::function<void(const std::string& url)> on_page;  // each committed document
  // Borrowed: build() moves the ownership into the builder.
  ChromiumBackend* backend = nullptr;
  // Declared last, so it is destroyed first, while the folder and the callbacks its handlers use
  // still exist.
  std::optional<App> app;

  void build() {
    // Chromium inherits the real environment, which the path resolver below does not touch, so
    // HOME is set here as well.
    setenv("HOME", home.string().c_str(), 1);
    ChromiumOptions options;
    options.profile_dir = (home / "profile").string();
    options.app_id = "dev.weft.chromiumwindow";
    options.fake_media = true;
    options.show_output = std::getenv("WEFT_SHOW_CHROMIUM") != nullptr;
    options.open_external = [this](const std::string& url) {
      opened.push_back(url);
      // app is filled at the very end of build(), so a callback checks it before use.
      if (app) app->exit(0);
    };
    options.on_refused_page = [this](const std::string& url) {
      if (on_refused) on_refused(url);
    };
    options.on_download = [this](const std::string& path) {
      downloads.push_back(path);
      if (app) app->exit(0);
    };
    auto b = ChromiumBackend::create(options);
    backend = b.get();
    Builder builder(std::move(b));
    builder.paths(PathResolver("dev.weft.chromiumwindow", [this](const std::string& name) -> std::optional<std::string> {
      if (name == "HOME") return home.string();
      return std::nullopt;
    }));
    builder.app_protocol([this](const ProtocolRequest& req) {
      // The bare root stands for index.html; a path that is not in the map gets a 404.
      auto it = pages.find(req.path == "/" ? "/index.html" : req.path);
      if (it == pages.end()) return ProtocolResponse{404, {{"Content-Type", "text/plain"}}, {}};
      return ProtocolResponse{200, {{"Content-Type", "text/html; charset=utf-8"}}, Bytes(it->second.begin(), it->second.end())};
    });
    builder.invoke_handler([this](App& a, Invoke& call) {
      // The comma runs the answer first and then yields true, which marks the call as handled.
      if (call.command() == "ping") return call.responder().resolve("pong"), true;
      if (call.command() != "report") return false;
      Json value = call.arg<Json>("value").value();
      reports.push_back(value);
      // Answered before on_report is asked, since that may end the application and leave the
      // page's call open.
      call.responder().resolve(nullptr);
      if (on_report(a, value)) a.exit(0);
      return true;
    });
    builder.plugin(std::make_unique<PageWatch>(on_page));
    if (on_event) builder.on_run_event([this](App& a, RunEvent& ev) { on_event(a, ev); });
    Context ctx;
    ctx.identifier = "dev.weft.chromiumwindow";
    WindowConfig w;
    w.label = "main";
    w.url = "index.html";
    ctx.windows = {w};
    Capability cap;
    cap.identifier = "test";
    cap.windows = {"main"};
    cap.commands = {"ping", "report"};
    // Covers pages that may be shown but have no commands. With foreign empty it lists no origin
    // at all.
    Capability shown;
    shown.identifier = "shown";
    shown.windows = {"main"};
    shown.app_protocol = false;
    for (const auto& f : foreign) shown.remote.push_back(OriginPattern::parse(f).value());
    ctx.acl = Acl({cap, shown});
    auto built = builder.build(std::move(ctx));
    ASSERT_TRUE(built) << built.error();
    app.emplace(std::move(built).value());
  }
  int run() { return app->run(); }
};

// The page reports what `body` (an async function body) returns.
std::string page(const std::string& body) {
  // Both outcomes end in a report: an exception arrives as an object with an error field, so a
  // broken script shows up in the reports and does not leave the run waiting. A body must not
  // contain the closing script tag in one piece, as it would end the script early; the frame test
  // splits it for that reason.
  return "<!doctype html><title>t</title><body><script>\n"
         "const ipc = window.__WEFT_IPC__;\n"
         "const invoke = (c, a) => ipc.invoke(c, a);\n"
         "(async () => {\n" + body + "\n})().then((v) => invoke('report', {value: v}),\n"
         "  (e) => invoke('report', {value: {error: String(e)}}));\n"
         "</script></body>";
}

TEST(ChromiumWindow, IpcReachesNativeOnlyFromTheTopFrameWithTheKey) {
  WindowRun run;
  // The srcdoc frame shares the page's origin, so only its place below the top can disqualify it.
  // fate settles on whichever comes first: the frame being taken out, or a message proving that
  // its script ran. Each finding goes into one object, so a single report carries them all.
  run.pages["/index.html"] = page(R"JS(
    const out = {};
    out.pong = await invoke('ping');
    out.refused = await invoke('not_listed').then(() => 'answered', (e) => String(e));
    // The world's binding is nowhere in the page's reach.
    out.binding = typeof window.__weftPost;
    // A frame of our own origin below the top is taken out before it runs.
    const f = document.createElement('iframe');
    f.srcdoc = '<script>parent.postMessage(typeof window.top.__WEFT_IPC__, "*")<' + '/script>';
    const fate = new Promise((r) => {
      new MutationObserver(() => { if (!f.isConnected) r('removed'); }).observe(document.body, {childList: true});
      addEventListener('message', (e) => r('ran: ' + e.data));
    });
    document.body.appendChild(f);
    out.frame = await fate;
    // A forged call event without the world's half answering is never taken.
    out.forged = document.dispatchEvent(new CustomEvent('weft:call', {detail: '{}', cancelable: true}));
    return out;
  )JS");
  run.build();
  ASSERT_EQ(run.run(), 0);
  ASSERT_EQ(run.reports.size(), 1u);
  const Json& r = run.reports[0];
  EXPECT_EQ(r.value("pong", ""), "pong") << r.dump();
  EXPECT_NE(r.value("refused", "").find("not allowed"), std::string::npos) << r.dump();
  EXPECT_EQ(r.value("binding", ""), "undefined");
  EXPECT_EQ(r.value("frame", ""), "removed");
  // dispatchEvent gives false only when a listener cancels the event, so true means that nobody
  // took the forged call.
  EXPECT_EQ(r.value("forged", false), true);
}

TEST(ChromiumWindow, ARefusedPageIsNeverAskedFor) {
  CountingServer refused;
  WindowRun run;
  run.pages["/index.html"] = page("return 'loaded';");
  std::string still;
  // The first report starts the navigation. Returning false keeps the run going until the refusal
  // below ends it.
  run.on_report = [&](App&, const Json&) {
    run.backend->evaluate("location.href = '" + refused.origin() + "/'; return true;", [](Result<Json>) {});
    return false;
  };
  run.on_refused = [&](const std::string& url) {
    EXPECT_EQ(url, refused.origin() + "/");
    // Asked after the refusal, and the exit waits for the answer, so still holds where the window
    // stayed. An error is kept as text, so that a failed comparison prints it.
    run.backend->evaluate("return location.href;", [&](Result<Json> r) {
      still = r ? r.value().get<std::string>() : r.error();
      run.app->exit(0);
    });
  };
  run.build();
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(still, "http://weft.localhost/index.html");
  // The address could be unchanged even if a request had gone out; zero connections shows that
  // none did.
  EXPECT_EQ(refused.connections(), 0);
}

TEST(ChromiumWindow, ANewWindowGoesToTheUsersBrowser) {
  WindowRun run;
  run.pages["/index.html"] = page("return 'loaded';");
  run.on_report = [&run](App&, const Json&) {
    run.backend->evaluate("window.open('https://example.org/lesson'); return true;", [](Result<Json>) {});
    return false;  // over once the link was handed out
  };
  run.build();
  // The run ends in open_external, which notes the address and exits.
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(run.opened, std::vector<std::string>{"https://example.org/lesson"});
}

TEST(ChromiumWindow, APageBlobDownloadLandsInDownloads) {
  WindowRun run;
  run.pages["/index.html"] = page("return 'loaded';");
  run.on_report = [&run](App&, const Json&) {
    // The page makes the blob itself and clicks a link to it, so the download has one of our own
    // origins. The run ends in on_download, which notes the final path.
    run.backend->evaluate(
        "const a = document.createElement('a');"
        "a.href = URL.createObjectURL(new Blob(['bài tập'], {type: 'text/plain'}));"
        "a.download = 'bai-tap.txt'; document.body.appendChild(a); a.click(); return true;",
        [](Result<Json>) {});
    return false;
  };
  run.build();
  ASSERT_EQ(run.run(), 0);
  ASSERT_EQ(run.downloads.size(), 1u);
  EXPECT_EQ(run.downloads[0], (run.home / "Downloads" / "bai-tap.txt").string());
  std::ifstream in(run.downloads[0]);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The text has letters of more than one byte, so this also shows that the bytes arrive
  // unchanged.
  EXPECT_EQ(text, "bài tập");
}

TEST(ChromiumWindow, CameraAndMicrophoneOnlyForOurOrigin) {
  CountingServer other;
  WindowRun run;
  // Without this entry the page would be refused at the top and could not ask. Loopback counts as
  // a secure context, so mediaDevices exists there and the refusal comes from the permission.
  run.foreign = {other.origin()};
  // Used as the body of our page and again as a script in the foreign one, so both ask exactly the
  // same. The tracks are stopped to release the devices before the second request.
  const std::string ask =
      "return await navigator.mediaDevices.getUserMedia({video: true, audio: true})"
      ".then((s) => { const n = s.getTracks().length; s.getTracks().forEach((t) => t.stop()); return 'granted ' + n; },"
      " (e) => e.name);";
  run.pages["/index.html"] = page(ask);
  Json foreign_answer;
  // Our page had its answer; now a page we only show asks the same.
  run.on_report = [&](App&, const Json&) {
    run.backend->evaluate("location.href = '" + other.origin() + "/'; return true;", [](Result<Json>) {});
    return false;
  };
  run.on_page = [&](const std::string& url) {
    // The hook also fires for the application's own document, which must not be asked again here.
    if (url.rfind(other.origin(), 0) != 0) return;
    run.backend->evaluate(ask, [&](Result<Json> r) {
      foreign_answer = r ? r.value() : Json(r.error());
      run.app->exit(0);
    });
  };
  run.build();
  ASSERT_EQ(run.run(), 0);
  ASSERT_EQ(run.reports.size(), 1u);
  // Two tracks: one for video and one for audio.
  EXPECT_EQ(run.reports[0], "granted 2");
  // The name getUserMedia rejects with when permission is denied.
  EXPECT_EQ(foreign_answer, "NotAllowedError");
}

// Asks the window manager to close every top-level window of this class,
// as the title bar's close button does. False when there is none yet.
bool close_windows_of_class(const std::string& app_id) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  ::Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned n = 0;
  bool sent = false;
  // Walks the tree depth first, because a window manager may put the application's window inside a
  // frame of its own, below the root's direct children. It is a std::function so that it can call
  // itself.
  std::function<void(::Window)> visit = [&](::Window w) {
    XClassHint hint{};
    if (XGetClassHint(d, w, &hint)) {
      // The strings belong to the caller, so they are compared before being freed. Either may be
      // null, hence the check.
      bool ours = hint.res_class && app_id == hint.res_class;
      XFree(hint.res_name);
      XFree(hint.res_class);
      if (ours) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = CurrentTime;
        ev.xclient.data.l[1] = 2;  // from a pager or the user
        // Sent to the root with these two masks, since that is where a window manager listens for
        // such requests; the window itself would not pass it on.
        XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        sent = true;
        return;
      }
    }
    ::Window r = 0, p = 0, *kids = nullptr;
    unsigned k = 0;
    if (XQueryTree(d, w, &r, &p, &kids, &k)) {
      for (unsigned i = 0; i < k; ++i) visit(kids[i]);
      if (kids) XFree(kids);
    }
  };
  if (XQueryTree(d, root, &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n; ++i) visit(children[i]);
    if (children) XFree(children);
  }
  // XSendEvent only queues the request; this makes sure the server has it before the connection
  // closes.
  XSync(d, False);
  XCloseDisplay(d);
  // True means that a close was asked for, not that a window has closed.
  return sent;
}

// Whether the window manager has put the window in state `state`.
bool has_net_state(::Window w, const char* state) {
  // Looks for one atom in the window's state list. A failed connection or a missing property gives
  // false, so a caller that polls can simply ask again.
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  Atom wanted = XInternAtom(d, state, False);
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format, &n,
                         &after, &data) == Success && data) {
    // For format 32, Xlib returns an array of longs even where a long has 64 bits, so the data is
    // read as Atom and not as 32-bit values.
    for (unsigned long i = 0; i < n; ++i) found = found || reinterpret_cast<Atom*>(data)[i] == wanted;
  }
  if (data) XFree(data);
  XCloseDisplay(d);
  return found;
}

// Gives the functions field of the Motif hints, or -1 when the property is missing, has another
// length or does not mark that field as set.
long motif_functions(::Window w) {
  Display* d = XOpenDisplay(nullptr);
  Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  long out = -1;
  // Item 0 holds the flags and item 1 the functions; the lowest flag bit says that item 1 counts.
  if (XGetWindowProperty(d, w, motif, 0, 5, False, motif, &type, &format, &n, &after, &data) == Success && data &&
      n == 5 && (reinterpret_cast<long*>(data)[0] & 1))
    out = reinterpret_cast<long*>(data)[1];
  if (data) XFree(data);
  XCloseDisplay(d);
  return out;
}

TEST(ChromiumWindow, TheWindowManagerKeepsTheLockedWindowAboveWithoutClose) {
  WindowRun run;
  run.pages["/index.html"] = page("return 'up';");
  // Filled while the window stands and checked after the run, when there is no window left to ask.
  std::uint64_t xid = 0;
  std::int64_t drawer = 0;
  long functions = -1;
  std::string klass;
  // Each try that comes back posts itself again: they live as long as the run.
  std::function<void()> lock, above;
  run.on_report = [&](App& a, const Json&) {
    // Asked once the window is mapped; until then each try comes back.
    lock = [&, a]() mutable {
      auto w = a.window("main");
      if (!w) return;
      // Retried through post and not in a loop, so that the event loop runs between tries and the
      // window can get mapped.
      if (!w->set_keep_above(true)) {
        a.post(lock);
        return;
      }
      EXPECT_TRUE(w->set_closable(false));
      EXPECT_TRUE(w->set_minimizable(false));
      xid = w->x11_window();
      drawer = w->window_process();
      // Keeping a window above is a request that the window manager grants later. This waits until
      // the state shows on the window, then reads the hints and ends the run.
      above = [&, a]() mutable {
        if (!has_net_state(xid, "_NET_WM_STATE_ABOVE")) {
          a.post(above);
          return;
        }
        // Read while the window stands: the exit takes Chromium and its window.
        functions = motif_functions(xid);
        a.exit(0);
      };
      above();
    };
    lock();
    return false;
  };
  run.build();
  ASSERT_EQ(run.run(), 0);
  // Still 0 if the lock never went through, in which case the checks below would say nothing.
  ASSERT_NE(xid, 0u);
  EXPECT_GT(drawer, 0);
  // With "all" set, close (32) and minimise (8) are the functions taken away.
  EXPECT_EQ(functions, 1 | 8 | 32);
}

TEST(ChromiumWindow, ACloseTheGuardRefusesLeavesTheWindowOpen) {
  WindowRun run;
  // The page navigates within our pages first: that is no close.
  run.pages["/index.html"] = "<!doctype html><script>location.href = 'second.html';</script>";
  run.pages["/second.html"] = page("return 'second';");
  // Drives both rounds: the first close finds it true and is refused, the second finds it false
  // and goes through.
  bool locked = true;
  int asked = 0;
  std::string after;
  auto close_it = [&] {
    // The window manager may not have mapped the window yet at the first report.
    std::function<void()> again = [&] {
      if (!close_windows_of_class("dev.weft.chromiumwindow")) run.app->post(again);
    };
    again();
  };
  run.on_report = [&](App&, const Json&) {
    close_it();
    return false;
  };
  run.on_event = [&](App&, RunEvent& ev) {
    if (ev.kind != RunEvent::Kind::WindowCloseRequested) return;
    // Counted before the lock is looked at, so that the close let through is included.
    ++asked;
    if (!locked) return;
    // Refused here and not in the callback below: ev belongs to this event, while the page's
    // answer comes later.
    ev.prevent();
    // Still there and still ours; then the lock goes and the next close is let through.
    run.backend->evaluate("return location.href;", [&](Result<Json> r) {
      after = r ? r.value().get<std::string>() : r.error();
      locked = false;
      close_it();
    });
  };
  run.build();
  EXPECT_EQ(run.run(), 0);
  // index.html navigates away without reporting, so only the second page's report arrives.
  EXPECT_EQ(run.reports, std::vector<Json>{"second"});
  EXPECT_EQ(after, "http://weft.localhost/second.html");
  // One refused close and one let through. A third would mean that the navigation had been taken
  // for a close.
  EXPECT_EQ(asked, 2);
}

// A router moves within its document after the load, when the load's own
// page show has passed: a close of the window is still the shell's to answer.
TEST(ChromiumWindow, TheGuardHoldsAfterThePageMovedWithinItsDocument) {
  WindowRun run;
  // The script starts before the load is over, so it waits for the load event and then for one
  // more timer turn. The two history calls change the address without a request, so neither path
  // needs an entry in pages.
  run.pages["/index.html"] = page(R"JS(
    if (document.readyState !== 'complete') await new Promise((r) => addEventListener('load', r, { once: true }));
    await new Promise((r) => setTimeout(r, 0));
    history.pushState(null, '', '/home');
    history.replaceState(null, '', '/class');
    return location.pathname;
  )JS");
  int asked = 0;
  run.on_report = [&](App&, const Json&) {
    std::function<void()> again = [&] {
      if (!close_windows_of_class("dev.weft.chromiumwindow")) run.app->post(again);
    };
    again();
    return false;
  };
  run.on_event = [&](App& a, RunEvent& ev) {
    if (ev.kind != RunEvent::Kind::WindowCloseRequested) return;
    ++asked;
    // This guard never lets go, so the run ends through the exit below and not through the window
    // closing.
    ev.prevent();
    // Still there: it answers, then the run ends.
    run.backend->evaluate("return location.pathname;", [&, a](Result<Json> r) mutable {
      EXPECT_TRUE(r && r.value() == "/class");
      a.exit(0);
    });
  };
  run.build();
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(run.reports, std::vector<Json>{"/class"});
  EXPECT_EQ(asked, 1);
}

// Reaps every descendant that has ended (this process is their subreaper)
// until none is left; then no process of `group` may remain.
void expect_group_gone(pid_t group) {
  // Takes whichever child ends next, and ECHILD says that none is left. A process that stayed
  // alive would make this wait, not fail, so the caller must have no other child running.
  for (;;) {
    pid_t p = waitpid(-1, nullptr, 0);
    if (p < 0 && errno == ECHILD) break;
  }
  errno = 0;
  // Signal 0 delivers nothing and only asks whether the group exists. The errno check is needed
  // because EPERM would also give -1 while a process is still there.
  EXPECT_EQ(kill(-group, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(ChromiumWindow, AKilledChromiumEndsTheApplicationAndLeavesNothing) {
  // Orphaned descendants now pass to this process and not to init, so expect_group_gone can wait
  // for them.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  WindowRun run;
  run.pages["/index.html"] = page("return 'up';");
  pid_t group = -1;
  run.on_report = [&](App&, const Json&) {
    // Chromium leads its own process group, so this id names the group as well. The kill reaches
    // only the browser process; its helpers have to go without a signal from the test.
    group = run.backend->browser_pid();
    kill(group, SIGKILL);
    return false;
  };
  run.build();
  EXPECT_EQ(run.run(), 0);
  ASSERT_GT(group, 0);
  // Destroyed first, so that the application's own clean-up is over before the helper below reaps
  // every child it finds.
  run.app.reset();
  expect_group_gone(group);
}

// Run by the next case as a process of its own: a shell that says its
// Chromium's id on the fd in WEFT_REPORT_FD, then waits to be killed.
TEST(ChromiumWindowChild, DISABLED_ShellToBeKilled) {
  // The DISABLED_ prefix keeps this out of ordinary runs; without the variable there is nobody to
  // report to.
  const char* fd_text = std::getenv("WEFT_REPORT_FD");
  ASSERT_TRUE(fd_text);
  int fd = std::atoi(fd_text);
  WindowRun run;
  run.pages["/index.html"] = page("return 'up';");
  run.on_report = [&](App&, const Json&) {
    pid_t pid = run.backend->browser_pid();
    (void)!write(fd, &pid, sizeof pid);
    // Keeps the shell running after it has told the id, so that only the signal ends it.
    return false;
  };
  run.build();
  run.run();
}

TEST(ChromiumWindow, AKilledShellTakesChromiumWithIt) {
  // Needed before the shell dies: its Chromium is then orphaned and has to land here to be waited
  // for.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t shell = fork();
  ASSERT_GE(shell, 0);
  if (shell == 0) {
    close(report[0]);
    // The pipe is not close-on-exec, so the descriptor stays open under the same number in the new
    // program.
    setenv("WEFT_REPORT_FD", std::to_string(report[1]).c_str(), 1);
    // Starts this same test binary afresh, so the shell does not carry on with the forked test
    // runner's state. Both flags are needed: the filter alone would still skip a disabled test.
    execl("/proc/self/exe", "/proc/self/exe", "--gtest_also_run_disabled_tests",
          "--gtest_filter=ChromiumWindowChild.DISABLED_ShellToBeKilled", nullptr);
    // Reached only when execl fails; it keeps the fork from going on as a second test runner.
    _exit(127);
  }
  // With this write end open, a shell that failed early would leave the read below waiting
  // forever.
  close(report[1]);
  pid_t group = -1;
  // Blocks until Chromium is up and the page has reported. The id comes as raw bytes, which fits
  // because both ends are the same program; a shell that ended early gives a short read and fails
  // here.
  ASSERT_EQ(read(report[0], &group, sizeof group), static_cast<ssize_t>(sizeof group));
  close(report[0]);
  ASSERT_GT(group, 0);
  // SIGKILL cannot be caught, so no clean-up code in the shell runs and Chromium has to end
  // without its help. The shell is this process's child and is reaped below with the rest.
  kill(shell, SIGKILL);
  expect_group_gone(group);
}

TEST(ChromiumWindow, TheWindowCarriesACameraTrackOverAPeerConnection) {
  WindowRun run;
  // Both ends of the connection live in one page and hand each other candidates and descriptions
  // directly, so no signalling server is needed. The ontrack promise is made before the
  // descriptions are exchanged, so the event cannot be missed. setLocalDescription without an
  // argument makes an offer or an answer as the state requires, and a muted video may play without
  // a gesture.
  run.pages["/index.html"] = page(R"JS(
    const stream = await navigator.mediaDevices.getUserMedia({video: {width: 320, height: 240}});
    const a = new RTCPeerConnection(), b = new RTCPeerConnection();
    a.onicecandidate = (e) => e.candidate && b.addIceCandidate(e.candidate);
    b.onicecandidate = (e) => e.candidate && a.addIceCandidate(e.candidate);
    const track = new Promise((r) => { b.ontrack = (e) => r(e.track); });
    stream.getTracks().forEach((t) => a.addTrack(t, stream));
    await a.setLocalDescription();
    await b.setRemoteDescription(a.localDescription);
    await b.setLocalDescription();
    await a.setRemoteDescription(b.localDescription);
    const remote = await track;
    const video = document.createElement('video');
    video.muted = true;
    video.srcObject = new MediaStream([remote]);
    document.body.appendChild(video);
    await video.play();
    // Frames that came over the connection, counted as they are shown.
    const frames = await new Promise((r) => {
      let n = 0;
      const next = () => video.requestVideoFrameCallback(() => { if (++n >= 5) r(n); else next(); });
      next();
    });
    return {frames, kind: remote.kind};
  )JS");
  run.build();
  ASSERT_EQ(run.run(), 0);
  ASSERT_EQ(run.reports.size(), 1u);
  EXPECT_EQ(run.reports[0].value("kind", ""), "video") << run.reports[0].dump();
  // The page reports at the fifth frame shown. If no frames came over the connection it would not
  // report at all, so a dead stream shows as a run that does not end.
  EXPECT_GE(run.reports[0].value("frames", 0), 5);
}

}  // namespace
}  // namespace weft
