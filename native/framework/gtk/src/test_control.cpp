/*
 * Lets an outside test program drive the running application over a Unix socket, one JSON request
 * per line and one JSON reply per line. Each accepted client gets a Conn, and read_line, handle
 * and answer then form a loop on the GLib main loop until the client leaves. A request goes first
 * to the registered ops, then to exit and start-times, then to the WindowDriver when there is one,
 * and otherwise to GTK and WebKit directly. Some replies come later from callbacks, so each
 * carries its request's id, and a shared alive flag tells those callbacks whether the Conn still
 * exists.
 */
#include "weft/test_control.hpp"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>

namespace weft {

namespace {

// When a window was first mapped and its first page other than about:blank
// finished loading, on the wall clock in milliseconds: what the start-up
// benchmark measures from process start.
struct StartTimes {
  std::optional<double> mapped;
  std::optional<double> loaded;
};

}  // namespace

// Signal handlers and every Conn hold a raw pointer to this object, so it must stay at one heap
// address; only the unique_ptr that owns it moves.
struct TestControl::State {
  App app;
  std::string path;
  GSocketService* service = nullptr;
  std::map<std::string, Op> ops;
  // Filled once in start; a window created later has no entry here.
  std::map<std::string, std::shared_ptr<StartTimes>> start_times;
  std::optional<WindowDriver> driver;
};

namespace {

// GLib counts microseconds, so 1500000 becomes 1500.0 milliseconds.
double wall_ms() { return static_cast<double>(g_get_real_time()) / 1000.0; }

// The handlers own a share of the record: a window may outlive the control
// or go before it.
void watch_start(GtkWidget* window, WebKitWebView* view, const std::shared_ptr<StartTimes>& times) {
  // A signal handler carries a single raw pointer, so each one gets its own heap copy of the
  // shared_ptr. GLib calls drop when the handler is disconnected, at the latest with its widget,
  // which releases that share.
  auto share = [](const std::shared_ptr<StartTimes>& t) { return new std::shared_ptr<StartTimes>(t); };
  auto drop = [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<StartTimes>*>(data); };
  gboolean (*on_map)(GtkWidget*, GdkEvent*, gpointer) = [](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
    auto& t = **static_cast<std::shared_ptr<StartTimes>*>(data);
    if (!t.mapped) t.mapped = wall_ms();
    // FALSE lets the other handlers of the event run too.
    return FALSE;
  };
  void (*on_load)(WebKitWebView*, WebKitLoadEvent, gpointer) = [](WebKitWebView* v, WebKitLoadEvent event,
                                                                  gpointer data) {
    auto& t = **static_cast<std::shared_ptr<StartTimes>*>(data);
    const gchar* uri = webkit_web_view_get_uri(v);
    if (event == WEBKIT_LOAD_FINISHED && !t.loaded && uri && std::string(uri) != "about:blank") t.loaded = wall_ms();
  };
  g_signal_connect_data(window, "map-event", G_CALLBACK(on_map), share(times), drop, GConnectFlags(0));
  if (view) g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load), share(times), drop, GConnectFlags(0));
}

Json time_or_null(const std::optional<double>& t) { return t ? Json(*t) : Json(nullptr); }

// One connected client. It owns a reference to the connection and to the input stream; the output
// stream is borrowed from the connection and must not be released separately.
struct Conn {
  TestControl::State* state;
  GSocketConnection* connection;
  GDataInputStream* in;
  GOutputStream* out;
  bool closed = false;
};

void send(Conn* c, const Json& reply) {
  if (c->closed) return;
  // Newlines inside strings are escaped and no indent is used, so the final newline is the only
  // one and marks the end of the reply. Invalid UTF-8 is replaced, since dump would otherwise
  // throw on it.
  std::string line = reply.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  g_output_stream_write_all(c->out, line.data(), line.size(), nullptr, nullptr, nullptr);
}

// A success reads like {"id":7,"ok":true,"value":null}, a failure carries "error" in place of
// "value".
void answer(Conn* c, const Json& id, Result<Json> r) {
  if (r) send(c, Json{{"id", id}, {"ok", true}, {"value", std::move(r).value()}});
  else send(c, Json{{"id", id}, {"ok", false}, {"error", r.error()}});
}

struct Target {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

// Main thread only: elsewhere with_webview would post the lambda, which writes to the local `t`
// after this function has returned. Both fields stay null when no window has the label.
Target target_of(App& app, const std::string& label) {
  Target t;
  auto w = app.window(label);
  if (!w) return t;
  t.window = static_cast<GtkWindow*>(w->native_handle());
  (void)w->with_webview([&](void* v) { t.view = static_cast<WebKitWebView*>(v); });
  return t;
}

struct EvalJob {
  Conn* conn;
  Json id;
  std::shared_ptr<bool> alive;
};

bool handle_own(Conn* c, const std::string& op, const Json& req);

// The window ops through the driver; false when `op` is none of them.
bool handle_driven(Conn* c, const std::string& op, const Json& req, const std::shared_ptr<bool>& alive) {
  WindowDriver& d = *c->state->driver;
  Json id = req.value("id", Json());
  // The driver may call this after the client has gone and the Conn is deleted, so the flag is
  // tested before `c` is touched.
  auto done = [c, id, alive](Result<Json> r) {
    if (*alive) answer(c, id, std::move(r));
  };
  if (op == "window") d.window(done);
  else if (op == "close") d.close(done);
  else if (op == "minimize") d.minimize(done);
  else if (op == "kill-web-process") d.kill_page(done);
  else if (op == "navigate") d.navigate(req.value("url", "about:blank"), done);
  else if (op == "url") d.url(done);
  else if (op == "eval") d.eval(req.value("script", ""), done);
  else return false;
  // True means the op was recognised; its reply comes through `done`, perhaps later.
  return true;
}

void handle(Conn* c, const std::string& line, const std::shared_ptr<bool>& alive) {
  // With exceptions off, bad JSON comes back as a discarded value instead of a throw.
  Json req = Json::parse(line, nullptr, false);
  if (req.is_discarded() || !req.is_object()) {
    send(c, Json{{"id", nullptr}, {"ok", false}, {"error", "bad request"}});
    return;
  }
  Json id = req.value("id", Json());
  std::string op = req.value("op", "");
  // Registered ops come first, so one named like a built-in op replaces it.
  if (handle_own(c, op, req)) return;
  std::string label = req.value("window", "main");
  App& app = c->state->app;
  if (op == "exit") {
    app.exit(req.value("code", 0));
    // Confirms only that the exit was requested; a plugin may still prevent it.
    return answer(c, id, Json(nullptr));
  }
  if (op == "start-times" && c->state->driver && c->state->driver->start_times) {
    c->state->driver->start_times([c, id, alive](Result<Json> r) {
      if (*alive) answer(c, id, std::move(r));
    });
    return;
  }
  // Reached without a driver, or with one that has no start_times of its own. A time that has not
  // happened yet is answered as null.
  if (op == "start-times") {
    auto it = c->state->start_times.find(label);
    if (it == c->state->start_times.end()) return answer(c, id, Err{"no window " + label + " at the control's start"});
    return answer(c, id, Json{{"mapped", time_or_null(it->second->mapped)}, {"loaded", time_or_null(it->second->loaded)}});
  }
  if (c->state->driver) {
    if (!handle_driven(c, op, req, alive)) answer(c, id, Err{"unknown op " + op});
    return;
  }
  Target t = target_of(app, label);

  if (op == "window") {
    // For this op a missing window is a normal result, so a test can check that one is gone; the
    // ops further down answer an error instead.
    if (!t.window) return answer(c, id, Json{{"exists", false}});
    int w = 0, h = 0, x = 0, y = 0;
    gtk_window_get_size(t.window, &w, &h);
    gtk_window_get_position(t.window, &x, &y);
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(t.window));
    // There is no GdkWindow before the widget is realized; such a window counts as not minimized.
    bool minimized = gw && (gdk_window_get_state(gw) & GDK_WINDOW_STATE_ICONIFIED);
    const gchar* title = gtk_window_get_title(t.window);
    return answer(c, id,
                  Json{{"exists", true}, {"title", title ? title : ""}, {"width", w}, {"height", h},
                       {"mapped", static_cast<bool>(gtk_widget_get_mapped(GTK_WIDGET(t.window)))},
                       {"minimized", minimized}, {"focused", static_cast<bool>(gtk_window_is_active(t.window))},
                       {"x", x}, {"y", y}});
  }
  if (!t.window || !t.view) return answer(c, id, Err{"no window " + label});
  if (op == "close") {
    // Takes the same path as the user's close button, so a handler may refuse it, and the reply
    // does not wait for the outcome.
    gtk_window_close(t.window);
    return answer(c, id, Json(nullptr));
  }
  if (op == "minimize") {
    gtk_window_iconify(t.window);
    return answer(c, id, Json(nullptr));
  }
  if (op == "kill-web-process") {
    webkit_web_view_terminate_web_process(t.view);
    return answer(c, id, Json(nullptr));
  }
  if (op == "navigate") {
    // Only starts the load; the reply does not mean the page has arrived.
    webkit_web_view_load_uri(t.view, req.value("url", "about:blank").c_str());
    return answer(c, id, Json(nullptr));
  }
  if (op == "url") {
    const gchar* uri = webkit_web_view_get_uri(t.view);
    return answer(c, id, Json(uri ? uri : ""));
  }
  if (op == "eval") {
    std::string script = req.value("script", "");
    // Freed by the callback, which takes it back into a unique_ptr. WebKit runs the script as the
    // body of an async function, so it needs a return to give a value: "return 1 + 1" answers 2.
    auto* job = new EvalJob{c, id, alive};
    webkit_web_view_call_async_javascript_function(
        t.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<EvalJob> job(static_cast<EvalJob*>(data));
          GError* error = nullptr;
          JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
          // The client left while the script ran, so the Conn is deleted; only the results are
          // released.
          if (!*job->alive) {
            if (v) g_object_unref(v);
            if (error) g_error_free(error);
            return;
          }
          if (!v) {
            std::string why = error ? error->message : "script failed";
            if (error) g_error_free(error);
            return answer(job->conn, job->id, Err{why});
          }
          Json out;
          // Undefined, and a value with no usable JSON form, are both answered as null.
          if (!jsc_value_is_undefined(v)) {
            gchar* text = jsc_value_to_json(v, 0);
            if (text) out = Json::parse(text, nullptr, false);
            g_free(text);
            if (out.is_discarded()) out = Json();
          }
          g_object_unref(v);
          answer(job->conn, job->id, std::move(out));
        },
        job);
    return;
  }
  answer(c, id, Err{"unknown op " + op});
}

bool handle_own(Conn* c, const std::string& op, const Json& req) {
  auto it = c->state->ops.find(op);
  if (it == c->state->ops.end()) return false;
  answer(c, req.value("id", Json()), it->second(c->state->app, req));
  return true;
}

struct ReadCtx {
  Conn* conn;
  std::shared_ptr<bool> alive;
};

// Clears the flag before deleting the Conn, so callbacks still pending see it and leave the
// pointer alone. They hold their own shares of the flag, which therefore outlives the Conn.
void close_conn(Conn* c, std::shared_ptr<bool> alive) {
  *alive = false;
  c->closed = true;
  g_io_stream_close(G_IO_STREAM(c->connection), nullptr, nullptr);
  g_object_unref(c->in);
  g_object_unref(c->connection);
  delete c;
}

// Keeps one read pending per client. The next starts after handle returns, so requests begin in
// the order sent, though a slow eval may be answered after a later request.
void read_line(Conn* c, std::shared_ptr<bool> alive) {
  auto* ctx = new ReadCtx{c, std::move(alive)};
  g_data_input_stream_read_line_async(
      c->in, G_PRIORITY_DEFAULT, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<ReadCtx> ctx(static_cast<ReadCtx*>(data));
        Conn* c = ctx->conn;
        gsize len = 0;
        gchar* line = g_data_input_stream_read_line_finish_utf8(c->in, result, &len, nullptr);
        // Null means end of stream, a read error or a line that is not UTF-8. An empty line is not
        // null and is answered as a bad request.
        if (!line) return close_conn(c, ctx->alive);
        handle(c, std::string(line, len), ctx->alive);
        g_free(line);
        read_line(c, ctx->alive);
      },
      ctx);
}

}  // namespace

TestControl::TestControl(std::unique_ptr<State> s) : s_(std::move(s)) {}

// Adding a name again replaces the earlier op.
void TestControl::add_op(std::string name, Op op) { s_->ops[std::move(name)] = std::move(op); }

TestControl::~TestControl() {
  if (s_->service) {
    g_socket_service_stop(s_->service);
    g_socket_listener_close(G_SOCKET_LISTENER(s_->service));
    g_object_unref(s_->service);
  }
  // Closing the listener leaves the socket's file on disk, so it is removed here.
  unlink(s_->path.c_str());
}

Result<std::unique_ptr<TestControl>> TestControl::start(App app, const std::string& socket_path,
                                                        std::optional<WindowDriver> driver) {
  auto s = std::make_unique<State>(State{std::move(app), socket_path, nullptr, {}, {}, std::move(driver)});
  // A file left by an earlier run would make the bind fail as already in use.
  unlink(socket_path.c_str());
  s->service = g_socket_service_new();
  GSocketAddress* address = g_unix_socket_address_new(socket_path.c_str());
  GError* error = nullptr;
  bool ok = g_socket_listener_add_address(G_SOCKET_LISTENER(s->service), address, G_SOCKET_TYPE_STREAM,
                                          G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error);
  g_object_unref(address);
  if (!ok) {
    std::string why = error ? error->message : "cannot listen";
    if (error) g_error_free(error);
    g_object_unref(s->service);
    s->service = nullptr;
    return Err{why};
  }
  gboolean (*on_incoming)(GSocketService*, GSocketConnection*, GObject*, gpointer) =
      [](GSocketService*, GSocketConnection* connection, GObject*, gpointer data) -> gboolean {
    // The signal lends the connection only for the length of the call, so a reference is taken;
    // close_conn drops it and deletes the Conn.
    auto* c = new Conn{static_cast<State*>(data), G_SOCKET_CONNECTION(g_object_ref(connection)), nullptr, nullptr};
    c->in = g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(connection)));
    c->out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    read_line(c, std::make_shared<bool>(true));
    return TRUE;
  };
  // The raw State pointer stays valid when `s` is moved into the TestControl below.
  g_signal_connect(s->service, "incoming", G_CALLBACK(on_incoming), s.get());
  // Started before the loop has run since the windows were built, so it sees
  // their first map and their first page's load.
  for (auto& w : s->app.windows()) {
    Target t = target_of(s->app, w.label());
    // A window without a native handle gets no record, so start-times answers an error for it.
    if (!t.window) continue;
    auto times = std::make_shared<StartTimes>();
    s->start_times[w.label()] = times;
    watch_start(GTK_WIDGET(t.window), t.view, times);
  }
  g_socket_service_start(s->service);
  return std::unique_ptr<TestControl>(new TestControl(std::move(s)));
}

}  // namespace weft
