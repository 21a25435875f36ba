// The focus check's questions under X11. The window list, the focus, the
// pointer and the window properties go through a connection of our own, on
// the main thread, in XCB: its requests are sent in batches and answered
// together, and a window that vanishes meanwhile answers an error in its
// reply instead of reaching the process-wide Xlib error handler that GDK
// owns. The class window's X id and the monitors come from GDK, on the main
// thread too. Scroll steps come from XInput2 raw events, read on a thread
// with an Xlib connection of its own, and are handed to the main thread.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "platform/focus_platform.hpp"
#include "window_owner.hpp"

namespace moravine::focus_lock::platform {

namespace {

// A reply of XCB, freed with it.
template <class T>
struct Freed {
  T* p = nullptr;
  ~Freed() { std::free(p); }
  Freed(T* v) : p(v) {}  // NOLINT: wraps a reply
  Freed(const Freed&) = delete;
  Freed& operator=(const Freed&) = delete;
  void reset(T* v) {
    std::free(p);
    p = v;
  }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// The program's file name, from /proc.
std::string process_name(std::int64_t pid) {
  std::ifstream cmd("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string argv0;
  if (!std::getline(cmd, argv0, '\0')) return {};
  auto slash = argv0.rfind('/');
  return slash == std::string::npos ? argv0 : argv0.substr(slash + 1);
}

class Connection {
 public:
  ~Connection() {
    if (c_) xcb_disconnect(c_);
  }
  // Main thread. Null when no display answers.
  xcb_connection_t* get() {
    if (c_ && !xcb_connection_has_error(c_)) return c_;
    if (c_) xcb_disconnect(c_);
    c_ = nullptr;
    atoms_.clear();
    names_.clear();
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
      xcb_disconnect(c);
      return nullptr;
    }
    root_ = it.data->root;
    c_ = c;
    return c_;
  }
  xcb_window_t root() const { return root_; }

  xcb_atom_t atom(const char* name) {
    auto found = atoms_.find(name);
    if (found != atoms_.end()) return found->second;
    Freed<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    atoms_[name] = a;
    return a;
  }
  // Names of atoms, asked for together.
  std::vector<std::string> names(const std::vector<xcb_atom_t>& atoms) {
    std::vector<std::optional<xcb_get_atom_name_cookie_t>> asks;
    for (xcb_atom_t a : atoms) {
      if (names_.count(a)) asks.emplace_back();
      else asks.emplace_back(xcb_get_atom_name(c_, a));
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      if (asks[i]) {
        Freed<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c_, *asks[i], nullptr));
        names_[atoms[i]] = r ? std::string(xcb_get_atom_name_name(r.p), xcb_get_atom_name_name_length(r.p)) : "";
      }
      out.push_back(names_[atoms[i]]);
    }
    return out;
  }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  std::map<std::string, xcb_atom_t> atoms_;
  std::map<xcb_atom_t, std::string> names_;
};

xcb_get_property_cookie_t ask_property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type,
                                       std::uint32_t longs = 64) {
  return xcb_get_property(c, 0, w, prop, type, 0, longs);
}

// The 32-bit values of a property; empty when absent or of another shape.
std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_get_property_cookie_t ask) {
  Freed<xcb_get_property_reply_t> r(xcb_get_property_reply(c, ask, nullptr));
  if (!r || r->format != 32) return {};
  auto* v = static_cast<std::uint32_t*>(xcb_get_property_value(r.p));
  return std::vector<std::uint32_t>(v, v + xcb_get_property_value_length(r.p) / 4);
}

std::optional<std::uint32_t> cardinal(xcb_connection_t* c, xcb_get_property_cookie_t ask) {
  auto v = cardinals(c, ask);
  if (v.empty()) return std::nullopt;
  return v.front();
}

// WM_CLASS: the instance name, then the class name.
std::pair<std::string, std::string> wm_class(xcb_connection_t* c, xcb_get_property_cookie_t ask) {
  Freed<xcb_get_property_reply_t> r(xcb_get_property_reply(c, ask, nullptr));
  if (!r || r->format != 8) return {};
  const char* v = static_cast<const char*>(xcb_get_property_value(r.p));
  std::string all(v, xcb_get_property_value_length(r.p));
  auto nul = all.find('\0');
  if (nul == std::string::npos) return {all, ""};
  std::string cls = all.substr(nul + 1);
  if (auto end = cls.find('\0'); end != std::string::npos) cls.resize(end);
  return {all.substr(0, nul), cls};
}

xcb_res_query_client_ids_cookie_t ask_client_pid(xcb_connection_t* c, xcb_window_t w) {
  xcb_res_client_id_spec_t spec{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  return xcb_res_query_client_ids(c, 1, &spec);
}

std::optional<std::int64_t> client_pid(xcb_connection_t* c, xcb_res_query_client_ids_cookie_t ask) {
  Freed<xcb_res_query_client_ids_reply_t> r(xcb_res_query_client_ids_reply(c, ask, nullptr));
  if (!r) return std::nullopt;
  for (auto it = xcb_res_query_client_ids_ids_iterator(r.p); it.rem; xcb_res_client_id_value_next(&it)) {
    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && xcb_res_client_id_value_value_length(it.data) >= 1)
      return *xcb_res_client_id_value_value(it.data);
  }
  return std::nullopt;
}

// The X id of a framework window on X11; 0 when it has none (yet).
xcb_window_t xid_of(weft::Window& w) { return static_cast<xcb_window_t>(w.x11_window()); }

// The GTK window of a window this process draws itself; none when a
// browser draws it (its handle is no GTK widget) or there is no GTK display.
GtkWindow* gtk_of(weft::Window& w) {
  GdkDisplay* display = gdk_display_get_default();
  if (w.window_process() != 0 || !display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  auto* widget = static_cast<GtkWidget*>(w.native_handle());
  return widget && GTK_IS_WINDOW(widget) ? GTK_WINDOW(widget) : nullptr;
}

// The scroll listener: XInput2 raw button presses of the wheel buttons,
// read on a thread of its own, each handed to the main thread.
class ScrollThread {
 public:
  using OnStep = std::function<void()>;
  static std::unique_ptr<ScrollThread> start(OnStep on_step) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return nullptr;
    int opcode = 0, event = 0, error = 0;
    int major = 2, minor = 2;
    if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(dpy, &major, &minor) != Success) {
      XCloseDisplay(dpy);
      return nullptr;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
    XFlush(dpy);
    int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
      XCloseDisplay(dpy);
      return nullptr;
    }
    auto t = std::unique_ptr<ScrollThread>(new ScrollThread(dpy, opcode, wake));
    try {
      t->thread_ = std::thread([p = t.get(), on_step = std::move(on_step)] { p->run(on_step); });
    } catch (const std::system_error&) {
      return nullptr;  // the destructor closes what was opened
    }
    return t;
  }
  ~ScrollThread() {
    if (thread_.joinable()) {
      std::uint64_t one = 1;
      (void)!::write(wake_, &one, sizeof one);
      thread_.join();
    }
    ::close(wake_);
    XCloseDisplay(dpy_);
  }

 private:
  ScrollThread(Display* dpy, int opcode, int wake) : dpy_(dpy), opcode_(opcode), wake_(wake) {}

  void run(const OnStep& on_step) {
    pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
      while (XPending(dpy_)) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        if (ev.xcookie.type != GenericEvent || ev.xcookie.extension != opcode_) continue;
        if (!XGetEventData(dpy_, &ev.xcookie)) continue;
        if (ev.xcookie.evtype == XI_RawButtonPress) {
          auto* raw = static_cast<XIRawEvent*>(ev.xcookie.data);
          // Buttons 4 to 7: the wheel, up, down, left, right.
          if (raw->detail >= 4 && raw->detail <= 7) on_step();
        }
        XFreeEventData(dpy_, &ev.xcookie);
      }
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents & POLLIN) return;
      if (fds[0].revents & (POLLERR | POLLHUP)) return;
    }
  }

  Display* dpy_;
  int opcode_;
  int wake_;
  std::thread thread_;
};

// One check's view. Everything that does not depend on another answer is
// asked for at once when the view is made, so that the check waits for the
// server a handful of times, not once a question.
class X11View final : public FocusView {
 public:
  X11View(Connection& x, xcb_window_t xid, weft::Window w, GtkWindow* gtk)
      : x_(x), c_(x.get()), xid_(xid), w_(std::move(w)), gtk_(gtk) {
    active_ask_ = ask_property(c_, x_.root(), x_.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
    focus_ask_ = xcb_get_input_focus(c_);
    pointer_ask_ = xcb_query_pointer(c_, x_.root());
    geo_ask_ = xcb_get_geometry(c_, xid_);
    at_ask_ = xcb_translate_coordinates(c_, xid_, x_.root(), 0, 0);
    parent_ask_ = xcb_query_tree(c_, xid_);
    root_tree_ask_ = xcb_query_tree(c_, x_.root());
    state_ask_ = ask_property(c_, xid_, x_.atom("WM_STATE"), x_.atom("WM_STATE"), 2);
    net_state_ask_ = ask_property(c_, xid_, x_.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32);
    xcb_flush(c_);
  }
  ~X11View() override {
    // Answers nobody read are dropped, not left queued on the connection.
    auto drop = [&](auto& ask) {
      if (ask) xcb_discard_reply(c_, ask->sequence);
    };
    drop(active_ask_);
    drop(focus_ask_);
    drop(pointer_ask_);
    drop(geo_ask_);
    drop(at_ask_);
    drop(parent_ask_);
    drop(root_tree_ask_);
    drop(state_ask_);
    drop(net_state_ask_);
  }

  bool front() override {
    Freed<xcb_get_property_reply_t> r(once(active_ask_, xcb_get_property_reply));
    if (r && r->format == 32 && xcb_get_property_value_length(r.p) >= 4) {
      xcb_window_t w = *static_cast<xcb_window_t*>(xcb_get_property_value(r.p));
      // No window in front: whether our window is the active one for GTK.
      if (w == XCB_WINDOW_NONE) return gtk_ && gtk_window_is_active(gtk_);
      return ours(w);
    }
    // No window manager keeps the active window: the keyboard focus says.
    return key_window();
  }

  bool key_window() override {
    if (!focus_) {
      Freed<xcb_get_input_focus_reply_t> r(once(focus_ask_, xcb_get_input_focus_reply));
      focus_ = r && r->focus != XCB_WINDOW_NONE && r->focus != XCB_INPUT_FOCUS_POINTER_ROOT && ours(r->focus);
    }
    return *focus_;
  }

  bool pointer_on_window_monitor() override {
    auto own = bounds();
    Freed<xcb_query_pointer_reply_t> p(once(pointer_ask_, xcb_query_pointer_reply));
    if (!own || !p) return true;
    if (!p->same_screen) return false;
    const std::int64_t cx = own->x + own->width / 2, cy = own->y + own->height / 2;
    std::optional<weft::Monitor> home;
    std::int64_t best = 0;
    for (const weft::Monitor& m : w_.monitors()) {
      if (cx >= m.x && cx < m.x + m.width && cy >= m.y && cy < m.y + m.height) {
        home = m;
        break;
      }
      std::int64_t ix = std::min<std::int64_t>(own->x + own->width, m.x + m.width) - std::max<std::int64_t>(own->x, m.x);
      std::int64_t iy = std::min<std::int64_t>(own->y + own->height, m.y + m.height) - std::max<std::int64_t>(own->y, m.y);
      if (ix > 0 && iy > 0 && ix * iy > best) {
        best = ix * iy;
        home = m;
      }
    }
    if (!home) return true;
    const std::int64_t px = p->root_x, py = p->root_y;
    return px >= home->x && px <= home->x + home->width && py >= home->y && py <= home->y + home->height;
  }

  std::optional<Rect> bounds() override {
    if (geo_ask_ || at_ask_) {
      Freed<xcb_get_geometry_reply_t> g(once(geo_ask_, xcb_get_geometry_reply));
      Freed<xcb_translate_coordinates_reply_t> t(once(at_ask_, xcb_translate_coordinates_reply));
      if (g && t) bounds_ = Rect{t->dst_x, t->dst_y, g->width, g->height};
    }
    return bounds_;
  }

  std::vector<StackedWindow> windows_above(const Rect& ours_rect) override {
    std::vector<StackedWindow> out;
    xcb_window_t top = top_level();
    Freed<xcb_query_tree_reply_t> tree(once(root_tree_ask_, xcb_query_tree_reply));
    if (!top || !tree) return out;
    xcb_window_t* kids = xcb_query_tree_children(tree.p);
    int n = xcb_query_tree_children_length(tree.p);
    int at = static_cast<int>(std::find(kids, kids + n, top) - kids);
    if (at >= n) return out;

    // Bottom to top in the tree; the walk goes top first.
    std::vector<xcb_window_t> above(kids + at + 1, kids + n);
    std::reverse(above.begin(), above.end());
    std::vector<xcb_get_window_attributes_cookie_t> attr_asks;
    std::vector<xcb_get_geometry_cookie_t> geo_asks;
    for (xcb_window_t w : above) {
      attr_asks.push_back(xcb_get_window_attributes(c_, w));
      geo_asks.push_back(xcb_get_geometry(c_, w));
    }
    std::vector<xcb_window_t> frames;
    std::vector<Rect> rects;
    std::vector<bool> popups;
    for (std::size_t i = 0; i < above.size(); ++i) {
      Freed<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c_, attr_asks[i], nullptr));
      Freed<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, geo_asks[i], nullptr));
      if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) continue;
      const std::int64_t border = 2 * g->border_width;
      Rect r{g->x, g->y, g->width + border, g->height + border};
      if (!overlaps(r, ours_rect)) continue;  // cannot cover: nothing more to ask
      frames.push_back(above[i]);
      rects.push_back(r);
      popups.push_back(a->override_redirect != 0);
    }

    // A popup is its own client; a framed window's client lies inside.
    std::vector<xcb_window_t> clients = clients_of(frames, popups);
    const xcb_atom_t type_atom = x_.atom("_NET_WM_WINDOW_TYPE"), opacity_atom = x_.atom("_NET_WM_WINDOW_OPACITY");
    struct Asks {
      xcb_get_property_cookie_t cls, type, opacity;
      std::optional<xcb_get_property_cookie_t> client_opacity;
      xcb_res_query_client_ids_cookie_t res;
    };
    std::vector<Asks> asks;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      Asks a{ask_property(c_, clients[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256),
             ask_property(c_, clients[i], type_atom, XCB_ATOM_ATOM, 32),
             ask_property(c_, frames[i], opacity_atom, XCB_ATOM_CARDINAL, 1), std::nullopt,
             ask_client_pid(c_, clients[i])};
      // Window managers mirror a client's opacity on its frame; not all do.
      if (clients[i] != frames[i]) a.client_opacity = ask_property(c_, clients[i], opacity_atom, XCB_ATOM_CARDINAL, 1);
      asks.push_back(a);
    }
    std::vector<std::vector<xcb_atom_t>> type_atoms;
    std::vector<std::size_t> without_pid;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      StackedWindow w;
      w.bounds = rects[i];
      // The server knows which local client made the window.
      if (auto pid = client_pid(c_, asks[i].res)) w.pid = *pid;
      else without_pid.push_back(i);
      std::tie(w.wm_instance, w.wm_class) = wm_class(c_, asks[i].cls);
      auto types = cardinals(c_, asks[i].type);
      type_atoms.emplace_back(types.begin(), types.end());
      auto opacity = cardinal(c_, asks[i].opacity);
      auto client_opacity = asks[i].client_opacity ? cardinal(c_, *asks[i].client_opacity) : std::nullopt;
      if (auto o = opacity ? opacity : client_opacity) w.alpha = static_cast<double>(*o) / 0xffffffffu;
      out.push_back(std::move(w));
    }
    // Clients on another host: their own word for their process.
    if (!without_pid.empty()) {
      const xcb_atom_t pid_atom = x_.atom("_NET_WM_PID");
      std::vector<xcb_get_property_cookie_t> pid_asks;
      for (std::size_t i : without_pid) pid_asks.push_back(ask_property(c_, clients[i], pid_atom, XCB_ATOM_CARDINAL, 1));
      for (std::size_t k = 0; k < without_pid.size(); ++k)
        if (auto pid = cardinal(c_, pid_asks[k])) out[without_pid[k]].pid = *pid;
    }
    std::map<std::int64_t, std::string> processes;
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i].types = x_.names(type_atoms[i]);
      if (!out[i].pid) continue;
      auto known = processes.find(*out[i].pid);
      if (known == processes.end()) known = processes.emplace(*out[i].pid, process_name(*out[i].pid)).first;
      out[i].process = known->second;
    }
    return out;
  }

  std::optional<bool> minimized() override {
    xcb_generic_error_t* err = nullptr;
    Freed<xcb_get_property_reply_t> state(once(state_ask_, xcb_get_property_reply, &err));
    Freed<xcb_generic_error_t> state_err(err);
    err = nullptr;
    Freed<xcb_get_property_reply_t> net(once(net_state_ask_, xcb_get_property_reply, &err));
    Freed<xcb_generic_error_t> net_err(err);
    if (!state || !net) return std::nullopt;
    constexpr std::uint32_t kIconicState = 3;
    if (state->format == 32 && xcb_get_property_value_length(state.p) >= 4 &&
        *static_cast<std::uint32_t*>(xcb_get_property_value(state.p)) == kIconicState)
      return true;
    if (net->format == 32) {
      const xcb_atom_t hidden = x_.atom("_NET_WM_STATE_HIDDEN");
      auto* v = static_cast<xcb_atom_t*>(xcb_get_property_value(net.p));
      int n = xcb_get_property_value_length(net.p) / 4;
      if (std::find(v, v + n, hidden) != v + n) return true;
    }
    return false;
  }

 private:
  // Each answer is read once; a second read gets none.
  template <class Cookie, class Reply>
  Reply* once(std::optional<Cookie>& ask, Reply* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
              xcb_generic_error_t** err = nullptr) {
    if (!ask) return nullptr;
    Cookie c = *ask;
    ask.reset();
    return read(c_, c, err);
  }

  static bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  }

  // The child of the root that holds the class window (its frame under a
  // reparenting window manager); 0 when it cannot be told.
  xcb_window_t top_level() {
    xcb_window_t w = xid_;
    Freed<xcb_query_tree_reply_t> t(once(parent_ask_, xcb_query_tree_reply));
    for (int depth = 0; depth < 16 && t; ++depth) {
      if (t->parent == x_.root() || t->parent == XCB_WINDOW_NONE) return w;
      w = t->parent;
      t.reset(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
    }
    return 0;
  }

  // For each frame, the window the application made inside it, from the
  // window manager's list of the windows it manages: the frame is the
  // client's ancestor among the root's children. A popup is its own
  // client; so is any frame that holds no managed window.
  std::vector<xcb_window_t> clients_of(const std::vector<xcb_window_t>& frames, const std::vector<bool>& popups) {
    std::vector<xcb_window_t> out = frames;
    std::map<xcb_window_t, std::size_t> wanted;
    for (std::size_t i = 0; i < frames.size(); ++i)
      if (!popups[i]) wanted.emplace(frames[i], i);
    if (wanted.empty()) return out;
    auto managed = cardinals(c_, ask_property(c_, x_.root(), x_.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096));
    // (client, the ancestor reached so far), one level up at a time for all.
    std::vector<std::pair<xcb_window_t, xcb_window_t>> climbing;
    for (xcb_window_t c : managed) {
      if (auto f = wanted.find(c); f != wanted.end()) continue;  // unframed: its own client
      climbing.emplace_back(c, c);
    }
    for (int depth = 0; depth < 4 && !climbing.empty(); ++depth) {
      std::vector<xcb_query_tree_cookie_t> asks;
      for (auto& [client, at] : climbing) asks.push_back(xcb_query_tree(c_, at));
      std::vector<std::pair<xcb_window_t, xcb_window_t>> next;
      for (std::size_t k = 0; k < climbing.size(); ++k) {
        Freed<xcb_query_tree_reply_t> t(xcb_query_tree_reply(c_, asks[k], nullptr));
        if (!t || t->parent == x_.root() || t->parent == XCB_WINDOW_NONE) continue;
        if (auto f = wanted.find(t->parent); f != wanted.end()) {
          out[f->second] = climbing[k].first;
          continue;
        }
        next.emplace_back(climbing[k].first, t->parent);
      }
      climbing = std::move(next);
    }
    return out;
  }

  // One of this process's windows, or the class window itself.
  bool ours(xcb_window_t w) {
    auto pid = client_pid(c_, ask_client_pid(c_, w));
    // A browser that draws the window draws its lists and menus too.
    std::int64_t drawer = w_.window_process();
    return w == xid_ || made_by_us(pid, OwnProcesses(::getpid(), drawer));
  }

  Connection& x_;
  xcb_connection_t* c_;
  xcb_window_t xid_;
  weft::Window w_;
  GtkWindow* gtk_;
  std::optional<xcb_get_property_cookie_t> active_ask_, state_ask_, net_state_ask_;
  std::optional<xcb_get_input_focus_cookie_t> focus_ask_;
  std::optional<xcb_query_pointer_cookie_t> pointer_ask_;
  std::optional<xcb_get_geometry_cookie_t> geo_ask_;
  std::optional<xcb_translate_coordinates_cookie_t> at_ask_;
  std::optional<xcb_query_tree_cookie_t> parent_ask_, root_tree_ask_;
  std::optional<bool> focus_;
  std::optional<Rect> bounds_;
};

class X11FocusPlatform final : public FocusPlatform {
 public:
  explicit X11FocusPlatform(xcb_window_t fixed = 0) : fixed_(fixed) {}

  std::unique_ptr<FocusView> view(weft::Window& w) override {
    xcb_window_t xid = fixed_ ? fixed_ : xid_of(w);
    if (!xid || !x_.get()) return nullptr;
    return std::make_unique<X11View>(x_, xid, w, fixed_ ? nullptr : gtk_of(w));
  }

  // The server's own lists (RandR 1.5), on every X screen of the display:
  // GDK leaves out monitors that no output of its own backs, such as those
  // a user sets up by hand, and sees its own screen only.
  std::optional<std::uint32_t> monitor_count(weft::Window& w) override {
    if (!xid_of(w)) return std::nullopt;
    if (!randr_) {
      randr_ = XOpenDisplay(nullptr);
      int major = 0, minor = 0;
      monitor_list_ = randr_ && XRRQueryVersion(randr_, &major, &minor) && (major > 1 || (major == 1 && minor >= 5));
    }
    if (!monitor_list_) return static_cast<std::uint32_t>(w.monitors().size());
    std::vector<std::optional<std::uint32_t>> per_screen;
    for (int screen = 0; screen < ScreenCount(randr_); ++screen) {
      // -1 when the list cannot be had; none listed is no list at all, and 0.
      int n = -1;
      if (XRRMonitorInfo* monitors = XRRGetMonitors(randr_, RootWindow(randr_, screen), True, &n))
        XRRFreeMonitors(monitors);
      if (n >= 0) per_screen.emplace_back(static_cast<std::uint32_t>(n));
      else per_screen.emplace_back();
    }
    return display_monitors(per_screen);
  }

  void set_scroll_listener(weft::Window* w, Post post, std::function<void()> on_scroll) override {
    // The old listener goes first; its steps still queued are dropped.
    if (live_) live_->store(false);
    scroll_.reset();
    live_.reset();
    if (!w || !on_scroll || !post) return;
    xcb_window_t xid = xid_of(*w);
    if (!xid) return;
    auto live = std::make_shared<std::atomic<bool>>(true);
    auto queued = std::make_shared<std::atomic<bool>>(false);
    // A burst of steps is one foreign scroll: one task queued at a time.
    // The drawing browser is asked at each step, on the main thread: a step
    // may come before any focus check has looked at the window.
    weft::Window window = *w;
    auto step = [this, live, queued, xid, window, post, on_scroll] {
      if (queued->exchange(true)) return;
      if (!post([this, live, queued, xid, window, on_scroll]() mutable {
            queued->store(false);
            if (live->load() && !pointer_over(xid, fixed_ ? 0 : window.window_process())) on_scroll();
          }))
        queued->store(false);
    };
    scroll_ = ScrollThread::start(std::move(step));
    if (scroll_) live_ = live;
  }

  ~X11FocusPlatform() override {
    if (live_) live_->store(false);
    if (randr_) XCloseDisplay(randr_);
  }

 private:
  // Main thread: the pointer lies over the class window or over a window of
  // ours above it (a list or menu of the page), not over another program's.
  bool pointer_over(xcb_window_t xid, std::int64_t drawer) {
    xcb_connection_t* c = x_.get();
    if (!c) return false;
    std::vector<WindowUnderPointer> path;
    xcb_window_t under = x_.root();
    for (int depth = 0; depth < 16; ++depth) {
      Freed<xcb_query_pointer_reply_t> q(xcb_query_pointer_reply(c, xcb_query_pointer(c, under), nullptr));
      if (!q || !q->same_screen || q->child == XCB_WINDOW_NONE) break;
      under = q->child;
      path.push_back({under, std::nullopt});
      // Inside the class window itself: no need to ask who made the windows.
      if (under == xid) return true;
    }
    std::vector<xcb_res_query_client_ids_cookie_t> asks;
    for (const auto& w : path) asks.push_back(ask_client_pid(c, w.id));
    for (std::size_t i = 0; i < path.size(); ++i) path[i].client_pid = client_pid(c, asks[i]);
    return scroll_stays_in_class(path, xid, OwnProcesses(::getpid(), drawer));
  }

  xcb_window_t fixed_;
  Display* randr_ = nullptr;  // main thread only
  bool monitor_list_ = false;  // the server lists monitors (RandR 1.5)
  Connection x_;
  std::unique_ptr<ScrollThread> scroll_;
  std::shared_ptr<std::atomic<bool>> live_;
};

}  // namespace

std::shared_ptr<FocusPlatform> make_x11_focus_platform() { return std::make_shared<X11FocusPlatform>(); }

std::shared_ptr<FocusPlatform> make_x11_focus_platform_on(std::uint32_t xid) {
  return std::make_shared<X11FocusPlatform>(xid);
}

}  // namespace moravine::focus_lock::platform
