/*
 * Finds, watches and steers a window that another client created, over an X connection of its own.
 * What the window manager decides is asked for by messages to the root window; icon, title, class
 * and hints are written straight into the window's properties. find remembers the window it
 * settled on, while the other methods take the id from the caller. After watch, take_events
 * reports which properties changed, and the has_ methods tell whether a wanted value is still in
 * place. Changes are followed by XFlush, since Xlib would otherwise hold them in its output
 * buffer.
 */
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

// One read of a window property; Xlib's copy of its value is freed with it.
class Property {
 public:
  // length counts 32-bit units, whatever the property's format. A missing property or one of
  // another type leaves count() at 0, and items() must then not be read.
  Property(Display* d, ::Window w, Atom name, long length, Atom type) {
    read_ = XGetWindowProperty(d, w, name, 0, length, False, type, &type_, &format_, &count_, &after_, &data_) ==
                Success &&
            data_;
  }
  ~Property() {
    if (data_) XFree(data_);
  }
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;

  // Read whole with `format`-bit items (32-bit ones are longs on the client's side).
  bool whole(int format) const { return read_ && format_ == format && after_ == 0; }
  bool read() const { return read_; }
  int format() const { return format_; }
  unsigned long count() const { return read_ ? count_ : 0; }
  template <class T>
  const T* items() const {
    return reinterpret_cast<const T*>(data_);
  }

 private:
  Atom type_ = 0;
  int format_ = 0;
  unsigned long count_ = 0, after_ = 0;
  unsigned char* data_ = nullptr;
  bool read_ = false;
};

std::optional<long> window_pid(Display* d, ::Window w) {
  Property pid(d, w, XInternAtom(d, "_NET_WM_PID", False), 1, XA_CARDINAL);
  if (pid.read() && pid.format() == 32 && pid.count() == 1) return pid.items<long>()[0];
  return std::nullopt;
}

bool has_class(Display* d, ::Window w, const std::string& app_id) {
  XClassHint hint{};
  if (!XGetClassHint(d, w, &hint)) return false;
  bool ours = hint.res_class && app_id == hint.res_class;
  // XGetClassHint allocates both strings, so both are freed whether or not the class matched.
  XFree(hint.res_name);
  XFree(hint.res_class);
  return ours;
}

// The window manager puts WM_STATE on the windows it manages; the atom serves as both name and
// type of the property.
bool managed(Display* d, ::Window w) {
  Atom wm_state = XInternAtom(d, "WM_STATE", False);
  return Property(d, w, wm_state, 2, wm_state).count() >= 1;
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
  // The substructure masks bring the message to the window manager, which selects for them on the
  // root.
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
  // Xlib keeps one error handler for the whole process, not one per connection.
  XSetErrorHandler(pass_errors);
  return std::unique_ptr<X11Window>(new X11Window(d));
}

X11Window::~X11Window() { XCloseDisplay(dpy(display_)); }

// A hit is kept in window_ and returned by later calls without looking at the arguments again. A
// miss leaves 0, so the next call walks the tree anew.
unsigned long X11Window::find(const std::string& app_id, pid_t pid) {
  if (window_) return window_;
  Display* d = dpy(display_);
  std::function<::Window(::Window, int)> visit = [&](::Window w, int depth) -> ::Window {
    // Only a window the manager manages (it has a WM_STATE): Chromium keeps
    // unmapped windows of the same class, such as its group leader.
    if (has_class(d, w, app_id) && managed(d, w)) {
      auto owner = window_pid(d, w);
      // A window that states no pid is taken on its class alone; one with a different pid belongs
      // to another process, and the search goes on.
      if (!owner || *owner == pid) return w;
    }
    if (depth > 2) return 0;  // client windows sit at most in a frame of the manager
    ::Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    ::Window found = 0;
    // The root is depth 0, so windows down to depth 3 are tested, but those at depth 3 are not
    // searched for children.
    if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
      for (unsigned i = 0; i < n && !found; ++i) found = visit(kids[i], depth + 1);
      if (kids) XFree(kids);
    }
    return found;
  };
  window_ = visit(DefaultRootWindow(d), 0);
  return window_;
}

// Success here means that the request was sent, not that the manager followed it.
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
  // Closable but not minimizable gives 1 | 8 = 9: everything except minimize.
  long functions = kAll;
  if (!minimizable) functions |= kMinimize;
  if (!closable) functions |= kClose;
  long hints[5] = {kFunctions, functions, 0, 0, 0};
  Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  // Chromium's own hints (its decorations) stay as they are.
  if (Property now(d, w, motif, 5, motif); now.format() == 32 && now.count() == 5) {
    const long* old = now.items<long>();
    // The property is replaced as a whole, so the other flag bits are carried over with their
    // values; without its flag a value would be ignored. The old functions in old[1] are dropped
    // for ours.
    hints[0] |= old[0] & ~kFunctions;
    hints[2] = old[2];
    hints[3] = old[3];
    hints[4] = old[4];
  }
  XChangeProperty(d, w, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
  XFlush(d);
  return {};
}

Result<void> X11Window::activate(unsigned long w) {
  // The 2 marks the request as a direct action of the user, as in set_keep_above; the last 0 says
  // that no active window of the asker is named.
  to_root(dpy(display_), w, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0);
  return {};
}

int X11Window::fd() const { return ConnectionNumber(dpy(display_)); }

// The event mask is per client, so Chromium's own selection on this window stays as it is. Another
// XSelectInput on it from this connection would replace this mask.
void X11Window::watch(unsigned long w) {
  XSelectInput(dpy(display_), w, PropertyChangeMask);
  XFlush(dpy(display_));
}

// Empties the queue and folds it into flags, so ten title changes come out as one title_changed.
// Key presses are kept one by one and in order.
X11Window::Events X11Window::take_events() {
  Display* d = dpy(display_);
  Atom wm_state = XInternAtom(d, "WM_STATE", False);
  Atom icon = XInternAtom(d, "_NET_WM_ICON", False);
  Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
  Events out;
  // XPending also flushes our requests and reads what the fd holds, so the loop ends only when
  // neither the queue nor the connection has more.
  while (XPending(d)) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == KeyPress) {
      // Index 0 is the keysym without Shift, the form item_of_key expects; the state goes along
      // unmasked.
      const char* name = XKeysymToString(XLookupKeysym(&ev.xkey, 0));
      if (name) out.keys.push_back({name, ev.xkey.state});
      continue;
    }
    // A property that was deleted is passed over: only new values count.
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
    // The event carries no value, so the property is read now and may already be newer than the
    // event.
    if (Property now(d, ev.xproperty.window, wm_state, 2, wm_state); now.format() == 32 && now.count() >= 1) {
      const long state = now.items<long>()[0];
      // iconic sticks for the batch while normal follows the last value read: iconic, then normal,
      // sets both.
      out.iconic = out.iconic || state == IconicState;
      out.normal = state == NormalState;
    }
  }
  return out;
}

Result<void> X11Window::set_icon(unsigned long w, const std::vector<unsigned long>& icon) {
  if (icon.empty()) return Err{"no icon"};
  Display* d = dpy(display_);
  // Format-32 data is handed to Xlib as longs, so the vector goes over as it is; the size counts
  // items, not bytes.
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
  XFlush(d);
  return {};
}

bool X11Window::has_icon(unsigned long w, const std::vector<unsigned long>& icon) {
  Display* d = dpy(display_);
  // One item more than expected is asked for, so a longer icon that starts with the same values
  // does not pass as equal.
  Property have(d, w, XInternAtom(d, "_NET_WM_ICON", False), static_cast<long>(icon.size()) + 1, XA_CARDINAL);
  return have.whole(32) && have.count() == icon.size() &&
         std::equal(icon.begin(), icon.end(), have.items<unsigned long>());
}

Result<void> X11Window::set_title(unsigned long w, const std::string& title) {
  Display* d = dpy(display_);
  const auto* text = reinterpret_cast<const unsigned char*>(title.data());
  // Both the EWMH name and the older WM_NAME are written, because has_title wants the same bytes
  // in each.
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
    // The length is in units of four bytes: a 10-byte title asks for 10 / 4 + 2 = 4 units, or 16
    // bytes, enough to notice a longer one. The type is left open, since a name may be stored as
    // something other than UTF8_STRING.
    Property have(d, w, name, static_cast<long>(title.size() / 4 + 2), AnyPropertyType);
    same = same && have.whole(8) && std::string(have.items<char>(), have.count()) == title;
  }
  return same;
}

void X11Window::set_class(unsigned long w, const std::string& app_id) {
  XClassHint hint{};
  // XClassHint wants writable strings, so it gets copies that live until the call has returned.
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
  // Setting the hints replaces them all, so the present ones are read first and only the minimum
  // size changes. With none there, an empty set is the start.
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
  // A larger minimum also passes: with 400 by 300 wanted, 500 by 300 is true.
  return (hints.flags & PMinSize) && hints.min_width >= width && hints.min_height >= height;
}

// Replaces the whole set of grabs. The old ones are released on the window passed now, so it must
// be the one they were made on.
void X11Window::grab_keys(unsigned long w, const std::vector<KeyGrab>& grabs) {
  // key_grabs.hpp names the modifier bits without Xlib; this holds them to Xlib's values at
  // compile time.
  static_assert(kShift == ShiftMask && kCapsLock == LockMask && kControl == ControlMask && kAlt == Mod1Mask &&
                kNumLock == Mod2Mask && kSuper == Mod4Mask);
  Display* d = dpy(display_);
  for (const auto& [code, mods] : grabbed_) XUngrabKey(d, code, mods, w);
  grabbed_.clear();
  for (const KeyGrab& g : grabs) {
    KeySym sym = XStringToKeysym(g.keysym.c_str());
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (!code) continue;  // no such key on this keyboard
    // X matches a grab's modifiers exactly, so each key is grabbed once per lock state: Control
    // alone becomes 0x04, 0x06, 0x14 and 0x16. Each is recorded, to be released by the next call.
    for (unsigned mods : with_lock_states(g.modifiers)) {
      XGrabKey(d, code, mods, w, False, GrabModeAsync, GrabModeAsync);
      grabbed_.push_back({code, mods});
    }
  }
  XFlush(d);
}

Result<void> X11Window::restore(unsigned long w) {
  // Mapping brings an iconified window back; activate then asks the manager to give it the focus.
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
  // Here the time comes first and the 2 for a user's action second, the reverse of activate.
  to_root(dpy(display_), w, "_NET_CLOSE_WINDOW", CurrentTime, 2, 0);
  return {};
}

bool X11Window::mapped(unsigned long w) {
  XWindowAttributes a{};
  // IsViewable also needs every ancestor mapped, so a window in an unmapped frame gives false.
  return XGetWindowAttributes(dpy(display_), w, &a) && a.map_state == IsViewable;
}

bool X11Window::has_state(unsigned long w, const char* state) {
  Display* d = dpy(display_);
  Property states(d, w, XInternAtom(d, "_NET_WM_STATE", False), 64, XA_ATOM);
  const Atom* first = states.items<Atom>();
  // Without the property the count is 0 and the range empty, so the state is not found.
  return std::find(first, first + states.count(), XInternAtom(d, state, False)) != first + states.count();
}

// _NET_ACTIVE_WINDOW can only rule the window out; when it names w, the input focus still has to
// lie in w.
bool X11Window::focused(unsigned long w) {
  Display* d = dpy(display_);
  // A manager that names no active window leaves the input focus to decide.
  if (Property active(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), 1, XA_WINDOW);
      active.format() == 32 && active.count() == 1 && active.items<::Window>()[0] != w)
    return false;
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  // Up from the focus window to the root: ours when it passes through it.
  for (int depth = 0; focus != None && focus != PointerRoot && depth < 16; ++depth) {
    // The focus may sit on a descendant: from a grandchild of w, two steps up reach it. The depth
    // limit bounds the number of round trips to the server.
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

// QueuedAlready counts only what Xlib has already read, with no flush and no look at the fd, which
// add_x11_source polls separately.
bool X11Window::queued() { return XEventsQueued(dpy(display_), QueuedAlready) > 0; }

}  // namespace weft::chromium
