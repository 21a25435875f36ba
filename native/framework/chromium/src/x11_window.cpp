#include "x11_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace weft::chromium {

namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

std::optional<long> window_pid(Display* d, ::Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
  if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) != Success)
    return std::nullopt;
  std::optional<long> out;
  if (data && n == 1 && format == 32) out = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return out;
}

bool has_class(Display* d, ::Window w, const std::string& app_id) {
  XClassHint hint{};
  if (!XGetClassHint(d, w, &hint)) return false;
  bool ours = hint.res_class && app_id == hint.res_class;
  XFree(hint.res_name);
  XFree(hint.res_class);
  return ours;
}

bool managed(Display* d, ::Window w) {
  Atom wm_state = XInternAtom(d, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  bool out = XGetWindowProperty(d, w, wm_state, 0, 2, False, wm_state, &type, &format, &n, &after, &data) == Success &&
             data && n >= 1;
  if (data) XFree(data);
  return out;
}

// A message to the root window, as EWMH asks of clients.
void to_root(Display* d, ::Window w, const char* type, long a, long b, long c) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, type, False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = a;
  ev.xclient.data.l[1] = b;
  ev.xclient.data.l[2] = c;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  XFlush(d);
}

}  // namespace

// Xlib's own handler ends the process on any error, such as a window that
// went away between finding and using it. The shell has no other X client
// of its own with this backend, so errors are let pass: each call here is a
// request whose failure leaves things as they were.
int pass_errors(Display*, XErrorEvent*) { return 0; }

std::unique_ptr<X11Window> X11Window::open() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return nullptr;
  XSetErrorHandler(pass_errors);
  return std::unique_ptr<X11Window>(new X11Window(d));
}

X11Window::~X11Window() { XCloseDisplay(dpy(display_)); }

unsigned long X11Window::find(const std::string& app_id, pid_t pid) {
  if (window_) return window_;
  Display* d = dpy(display_);
  std::function<::Window(::Window, int)> visit = [&](::Window w, int depth) -> ::Window {
    // Only a window the manager manages (it has a WM_STATE): Chromium keeps
    // unmapped windows of the same class, such as its group leader.
    if (has_class(d, w, app_id) && managed(d, w)) {
      auto owner = window_pid(d, w);
      if (!owner || *owner == pid) return w;
    }
    if (depth > 2) return 0;  // client windows sit at most in a frame of the manager
    ::Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    ::Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
      for (unsigned i = 0; i < n && !found; ++i) found = visit(kids[i], depth + 1);
      if (kids) XFree(kids);
    }
    return found;
  };
  window_ = visit(DefaultRootWindow(d), 0);
  return window_;
}

Result<void> X11Window::set_keep_above(unsigned long w, bool on) {
  Display* d = dpy(display_);
  // _NET_WM_STATE: 1 adds, 0 removes; 2: from the user's side, like a pager.
  to_root(d, w, "_NET_WM_STATE", on ? 1 : 0, static_cast<long>(XInternAtom(d, "_NET_WM_STATE_ABOVE", False)), 2);
  return {};
}

Result<void> X11Window::set_functions(unsigned long w, bool closable, bool minimizable) {
  Display* d = dpy(display_);
  // With "all" set, the other bits name the functions taken away.
  constexpr long kFunctions = 1L << 0, kAll = 1L << 0, kMinimize = 1L << 3, kClose = 1L << 5;
  long functions = kAll;
  if (!minimizable) functions |= kMinimize;
  if (!closable) functions |= kClose;
  long hints[5] = {kFunctions, functions, 0, 0, 0};
  Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  // Chromium's own hints (its decorations) stay as they are.
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, motif, 0, 5, False, motif, &type, &format, &n, &after, &data) == Success && data &&
      format == 32 && n == 5) {
    long* old = reinterpret_cast<long*>(data);
    hints[0] |= old[0] & ~kFunctions;
    hints[2] = old[2];
    hints[3] = old[3];
    hints[4] = old[4];
  }
  if (data) XFree(data);
  XChangeProperty(d, w, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
  XFlush(d);
  return {};
}

Result<void> X11Window::activate(unsigned long w) {
  to_root(dpy(display_), w, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0);
  return {};
}

int X11Window::fd() const { return ConnectionNumber(dpy(display_)); }

void X11Window::watch(unsigned long w) {
  XSelectInput(dpy(display_), w, PropertyChangeMask);
  XFlush(dpy(display_));
}

X11Window::Events X11Window::take_events() {
  Display* d = dpy(display_);
  Atom wm_state = XInternAtom(d, "WM_STATE", False);
  Atom icon = XInternAtom(d, "_NET_WM_ICON", False);
  Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
  Events out;
  while (XPending(d)) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == KeyPress) {
      const char* name = XKeysymToString(XLookupKeysym(&ev.xkey, 0));
      if (name) out.keys.push_back({name, ev.xkey.state});
      continue;
    }
    if (ev.type != PropertyNotify || ev.xproperty.state != PropertyNewValue) continue;
    if (ev.xproperty.atom == icon) {
      out.icon_changed = true;
      continue;
    }
    if (ev.xproperty.atom == XA_WM_NORMAL_HINTS) {
      out.hints_changed = true;
      continue;
    }
    if (ev.xproperty.atom == net_name || ev.xproperty.atom == XA_WM_NAME) {
      out.title_changed = true;
      continue;
    }
    if (ev.xproperty.atom != wm_state) continue;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, ev.xproperty.window, wm_state, 0, 2, False, wm_state, &type, &format, &n, &after, &data) ==
            Success && data && n >= 1 && format == 32)
    {
      const long state = reinterpret_cast<long*>(data)[0];
      out.iconic = out.iconic || state == IconicState;
      out.normal = state == NormalState;
    }
    if (data) XFree(data);
  }
  return out;
}

Result<void> X11Window::set_icon(unsigned long w, const std::vector<unsigned long>& icon) {
  if (icon.empty()) return Err{"no icon"};
  Display* d = dpy(display_);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
  XFlush(d);
  return {};
}

bool X11Window::has_icon(unsigned long w, const std::vector<unsigned long>& icon) {
  Display* d = dpy(display_);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  bool same = false;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), 0, static_cast<long>(icon.size()) + 1, False,
                         XA_CARDINAL, &type, &format, &n, &after, &data) == Success && data && format == 32 &&
      n == icon.size() && after == 0) {
    const unsigned long* have = reinterpret_cast<const unsigned long*>(data);
    same = std::equal(icon.begin(), icon.end(), have);
  }
  if (data) XFree(data);
  return same;
}

Result<void> X11Window::set_title(unsigned long w, const std::string& title) {
  Display* d = dpy(display_);
  const auto* text = reinterpret_cast<const unsigned char*>(title.data());
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                  PropModeReplace, text, static_cast<int>(title.size()));
  XChangeProperty(d, w, XA_WM_NAME, XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace, text,
                  static_cast<int>(title.size()));
  XFlush(d);
  return {};
}

bool X11Window::has_title(unsigned long w, const std::string& title) {
  Display* d = dpy(display_);
  bool same = true;
  for (Atom name : {XInternAtom(d, "_NET_WM_NAME", False), static_cast<Atom>(XA_WM_NAME)}) {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool ok = XGetWindowProperty(d, w, name, 0, static_cast<long>(title.size() / 4 + 2), False, AnyPropertyType, &type,
                                 &format, &n, &after, &data) == Success &&
              data && format == 8 && after == 0 && std::string(reinterpret_cast<const char*>(data), n) == title;
    if (data) XFree(data);
    same = same && ok;
  }
  return same;
}

void X11Window::set_class(unsigned long w, const std::string& app_id) {
  XClassHint hint{};
  std::string name = app_id, klass = app_id;
  hint.res_name = name.data();
  hint.res_class = klass.data();
  XSetClassHint(dpy(display_), w, &hint);
  XFlush(dpy(display_));
}

void X11Window::set_min_size(unsigned long w, int width, int height) {
  Display* d = dpy(display_);
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(d, w, &hints, &supplied)) hints = XSizeHints{};
  hints.flags |= PMinSize;
  hints.min_width = width;
  hints.min_height = height;
  XSetWMNormalHints(d, w, &hints);
  XFlush(d);
}

bool X11Window::has_min_size(unsigned long w, int width, int height) {
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(dpy(display_), w, &hints, &supplied)) return false;
  return (hints.flags & PMinSize) && hints.min_width >= width && hints.min_height >= height;
}

void X11Window::grab_keys(unsigned long w, const std::vector<KeyGrab>& grabs) {
  static_assert(kShift == ShiftMask && kCapsLock == LockMask && kControl == ControlMask && kAlt == Mod1Mask &&
                kNumLock == Mod2Mask && kSuper == Mod4Mask);
  Display* d = dpy(display_);
  for (const auto& [code, mods] : grabbed_) XUngrabKey(d, code, mods, w);
  grabbed_.clear();
  for (const KeyGrab& g : grabs) {
    KeySym sym = XStringToKeysym(g.keysym.c_str());
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (!code) continue;  // no such key on this keyboard
    for (unsigned mods : with_lock_states(g.modifiers)) {
      XGrabKey(d, code, mods, w, False, GrabModeAsync, GrabModeAsync);
      grabbed_.push_back({code, mods});
    }
  }
  XFlush(d);
}

Result<void> X11Window::restore(unsigned long w) {
  XMapRaised(dpy(display_), w);
  XFlush(dpy(display_));
  return activate(w);
}

Result<void> X11Window::iconify(unsigned long w) {
  Display* d = dpy(display_);
  if (!XIconifyWindow(d, w, DefaultScreen(d))) return Err{"the window manager was not asked"};
  XFlush(d);
  return {};
}

Result<void> X11Window::request_close(unsigned long w) {
  to_root(dpy(display_), w, "_NET_CLOSE_WINDOW", CurrentTime, 2, 0);
  return {};
}

bool X11Window::mapped(unsigned long w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(dpy(display_), w, &a) && a.map_state == IsViewable;
}

bool X11Window::has_state(unsigned long w, const char* state) {
  Display* d = dpy(display_);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  Atom wanted = XInternAtom(d, state, False);
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format, &n,
                         &after, &data) == Success && data)
    for (unsigned long i = 0; i < n; ++i) found = found || reinterpret_cast<Atom*>(data)[i] == wanted;
  if (data) XFree(data);
  return found;
}

bool X11Window::focused(unsigned long w) {
  Display* d = dpy(display_);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  bool active = true;
  if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                         XA_WINDOW, &type, &format, &n, &after, &data) == Success && data && format == 32 && n == 1)
    active = *reinterpret_cast<::Window*>(data) == w;
  if (data) XFree(data);
  if (!active) return false;
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  // Up from the focus window to the root: ours when it passes through it.
  for (int depth = 0; focus != None && focus != PointerRoot && depth < 16; ++depth) {
    if (focus == w) return true;
    ::Window root = 0, parent = 0, *kids = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, focus, &root, &parent, &kids, &count)) return false;
    if (kids) XFree(kids);
    if (focus == root) return false;
    focus = parent;
  }
  return false;
}

bool X11Window::queued() { return XEventsQueued(dpy(display_), QueuedAlready) > 0; }

}  // namespace weft::chromium
