/*
 * Turns gestures, remote frames and page changes into the part of a 1600 by 900 board that is
 * shown, always within the board. Each of these sets target_, and the user's own input and page
 * changes set display_ with it; otherwise tick() eases display_ towards target_. class_ holds the
 * shared view: a controller writes it with its input, a follower copies it unless it is free or
 * held. tick() also decides what a controller sends, and returns the delay until it must run
 * again, or -1. The caller supplies the time in milliseconds.
 */
#include "view.hpp"

#include <algorithm>
#include <cmath>

#include "brush/round.hpp"
#include "brush/saturate.hpp"

namespace bc {

namespace {

constexpr double kBoardW = 1600;
constexpr double kBoardH = 900;
constexpr double kLevels[] = {1, 1.25, 1.5, 2, 3, 4};
constexpr double kLiveMs = 50;
constexpr double kCommitMs = 250;
constexpr double kEaseMs = 60;
constexpr double kFrameMs = 16;
constexpr double kJumpMs = 1000;
constexpr double kJumpConfirmMs = 300;

// The view at zoom z that keeps the board point under (u, v) in place.
View anchored(const View& from, double z, double u, double v) {
  // From the full board, doubling the zoom at the centre (0.5, 0.5) finds board point (800, 450)
  // and returns corner (400, 225).
  double bx = from.x + u * kBoardW / from.zoom;
  double by = from.y + v * kBoardH / from.zoom;
  return clamp_view({bx - u * kBoardW / z, by - v * kBoardH / z, z});
}

double step_zoom(double zoom, double dir) {
  if (dir > 0) {
    // The 1e-6 margin keeps a zoom already at a level from returning itself: 1.25 steps up to 1.5,
    // as does 1.3.
    for (double l : kLevels)
      if (l > zoom + 1e-6) return l;
    return 4;
  }
  if (dir < 0) {
    for (int i = 5; i >= 0; --i)
      if (kLevels[i] < zoom - 1e-6) return kLevels[i];
    return 1;
  }
  return zoom;
}

// NaN needs its own answer because std::clamp would pass it through.
double clamp_zoom(double z) { return std::isnan(z) ? 1 : std::clamp(z, 1.0, 4.0); }

View apply_input(const View& v, const ViewInput& in) {
  const double* a = in.a;
  switch (in.kind) {
    case 0:  // zoomAt
      // Written as !(a[2] > 0) so that NaN is refused along with zero and negative factors.
      if (!(a[2] > 0) || !std::isfinite(a[2])) return clamp_view(v);
      return anchored(v, clamp_zoom(v.zoom * a[2]), a[0], a[1]);
    case 1:  // pan
      // Offsets are fractions of the visible width and height: at zoom 2, dragging right by 0.1
      // moves the corner left by 80 units.
      return clamp_view({v.x - a[0] * kBoardW / v.zoom, v.y - a[1] * kBoardH / v.zoom, v.zoom});
    case 2:  // step
      return anchored(v, step_zoom(v.zoom, a[0]), a[1], a[2]);
    case 3:  // set
      return clamp_view({a[0], a[1], a[2]});
    default: {  // pinch: start view, then fingers a0, b0 (start) and a1, b1 (now)
      // A pinch is computed from its start view, not from v, so repeated frames of one pinch do
      // not add up.
      View start = clamp_view({a[0], a[1], a[2]});
      // The factors 16 and 9 give fractions of width and height one scale, so finger distance
      // means the same in each direction.
      double ax0 = 16 * a[3], ay0 = 9 * a[4], bx0 = 16 * a[5], by0 = 9 * a[6];
      double ax1 = 16 * a[7], ay1 = 9 * a[8], bx1 = 16 * a[9], by1 = 9 * a[10];
      double d0 = std::hypot(bx0 - ax0, by0 - ay0), d1 = std::hypot(bx1 - ax1, by1 - ay1);
      double z = d0 < 0.001 ? start.zoom : clamp_zoom(start.zoom * d1 / d0);
      double mu0 = (a[3] + a[5]) / 2, mv0 = (a[4] + a[6]) / 2;
      double mu1 = (a[7] + a[9]) / 2, mv1 = (a[8] + a[10]) / 2;
      // The board point first under the middle of the fingers is put under their present middle,
      // so a pinch also pans.
      double bx = start.x + mu0 * kBoardW / start.zoom, by = start.y + mv0 * kBoardH / start.zoom;
      return clamp_view({bx - mu1 * kBoardW / z, by - mv1 * kBoardH / z, z});
    }
  }
}

}  // namespace

View clamp_view(View v) {
  // Zoom comes first because the corner's limits depend on it: at zoom 2, x may reach 800 and y
  // 450; at zoom 1 both are 0.
  v.zoom = std::isfinite(v.zoom) ? std::clamp(v.zoom, 1.0, 4.0) : 1;
  if (!std::isfinite(v.x)) v.x = 0;
  if (!std::isfinite(v.y)) v.y = 0;
  v.x = std::clamp(v.x, 0.0, kBoardW - kBoardW / v.zoom);
  v.y = std::clamp(v.y, 0.0, kBoardH - kBoardH / v.zoom);
  return v;
}

WireView wire_of(const View& v) {
  return {saturate<std::int32_t>(round_half_up(v.x * 10)), saturate<std::int32_t>(round_half_up(v.y * 10)),
          saturate<std::uint32_t>(round_half_up(v.zoom * 1000))};
}

void ViewMachine::role(std::uint8_t r) {
  if (r == role_) return;
  role_ = r;
  free_ = away_ = pending_ = false;
  gesturing_ = gesture_ended_ = false;
}

void ViewMachine::follow_class() {
  if (held_) {
    pending_ = true;
  } else {
    target_ = class_;
  }
}

// Finds the sender's slot or takes one over: an empty slot if there is one, else the least
// recently seen. Once an empty slot is picked, the scan goes on only to look for a matching id.
ViewMachine::Sender* ViewMachine::sender(std::uint64_t id, bool& fresh) {
  fresh = false;
  Sender* oldest = &senders_[0];
  for (Sender& s : senders_) {
    if (s.used && s.id == id) return &s;
    if (!oldest->used) continue;
    if (!s.used || s.seen < oldest->seen) oldest = &s;
  }
  fresh = true;
  *oldest = Sender{};
  oldest->used = true;
  oldest->id = id;
  return oldest;
}

bool ViewMachine::remote(const WireView& wv, std::uint64_t id, double sent, bool commit) {
  if (role_ == kSolo || !std::isfinite(sent)) return false;
  bool fresh = false;
  Sender* s = sender(id, fresh);
  s->seen = ++seen_clock_;
  // A commit may carry the same time as the last progress frame and must still win.
  bool accept = fresh || sent > s->last || (sent == s->last && commit);
  if (!accept && s->last - sent > kJumpMs) {
    // The sender's clock went back: believe it once a second such frame
    // follows.
    double gap = sent - s->jumped_at;
    // With last at 50000, a frame sent at 10000 is only noted; another at 10100 comes 100 ms later
    // and is accepted.
    if (s->jumped && gap >= 0 && gap <= kJumpConfirmMs) {
      accept = true;
    } else {
      s->jumped = true;
      s->jumped_at = sent;
    }
  }
  if (!accept) return false;
  s->last = sent;
  s->jumped = false;
  View v = clamp_view({wv.x / 10.0, wv.y / 10.0, wv.zoom / 1000.0});
  bool changed = !(v == class_);
  class_ = v;
  if (role_ == kFollower) {
    if (!free_) {
      follow_class();
    } else if (!(wire_of(class_) == wire_of(display_))) {
      away_ = true;
    }
  } else if (!gesturing_ && !held_) {
    target_ = class_;
    // Marked as already sent, so tick() does not echo a view that came from elsewhere.
    last_sent_ = last_committed_ = wire_of(class_);
  }
  return changed;
}

void ViewMachine::lock(bool on) {
  locked_ = on;
  if (on && role_ == kFollower) {
    free_ = away_ = false;
    follow_class();
  }
}

void ViewMachine::back() {
  if (role_ != kFollower) return;
  free_ = away_ = false;
  follow_class();
}

std::uint8_t ViewMachine::input(const ViewInput& in, double now) {
  if (held_) return kHeld;
  if (role_ == kFollower && locked_) return kLocked;
  View v = apply_input(target_, in);
  target_ = display_ = v;
  easing_ = false;
  if (role_ == kController) {
    class_ = v;
    gesturing_ = true;
    gesture_ended_ = false;
    last_input_ = now;
  } else if (role_ == kFollower) {
    free_ = true;
    away_ = false;
  }
  return kApplied;
}

void ViewMachine::page(bool present, const WireView& wv) {
  View v = present ? clamp_view({wv.x / 10.0, wv.y / 10.0, wv.zoom / 1000.0}) : View{};
  target_ = display_ = v;
  easing_ = false;
  if (role_ == kController) {
    class_ = v;
    last_sent_ = last_committed_ = wire_of(v);
    gesturing_ = gesture_ended_ = false;
  }
}

void ViewMachine::hold(bool on) {
  // While held, a follower's changes only set pending_; release applies the newest class view, not
  // each one missed.
  held_ = on;
  if (!on && pending_) {
    pending_ = false;
    if (role_ == kFollower && !free_) target_ = class_;
  }
}

ViewTickOut ViewMachine::tick(double now) {
  ViewTickOut out;
  double wake = INFINITY;
  if (!(display_ == target_)) {
    // The first step has no earlier time to measure from and counts as 16 ms, covering about 23%
    // of the way; later steps count at most 50 ms.
    double dt = easing_ ? std::clamp(now - last_ease_, 0.0, 50.0) : kFrameMs;
    easing_ = true;
    last_ease_ = now;
    double a = 1 - std::exp(-dt / kEaseMs);
    double zd = display_.zoom, zt = target_.zoom;
    // Zoom eases in its logarithm, so halfway from 1 to 4 is 2, not 2.5.
    double z = std::exp(std::log(zd) + (std::log(zt) - std::log(zd)) * a);
    double cxd = display_.x + kBoardW / 2 / zd, cyd = display_.y + kBoardH / 2 / zd;
    double cxt = target_.x + kBoardW / 2 / zt, cyt = target_.y + kBoardH / 2 / zt;
    double cx = cxd + (cxt - cxd) * a, cy = cyd + (cyt - cyd) * a;
    display_ = clamp_view({cx - kBoardW / 2 / z, cy - kBoardH / 2 / z, z});
    // Exponential easing only approaches its target, so a close view snaps to it and the animation
    // can end.
    if (std::fabs(display_.x - target_.x) < 0.2 && std::fabs(display_.y - target_.y) < 0.2 &&
        std::fabs(display_.zoom / target_.zoom - 1) < 0.001)
      display_ = target_;
  }
  if (display_ == target_) easing_ = false;
  out.animating = easing_;
  if (easing_) wake = kFrameMs;

  if (role_ == kController) {
    WireView cur = wire_of(target_);
    bool over = gesturing_ && (gesture_ended_ || now - last_input_ >= kCommitMs);
    // A finished gesture commits only if its view differs from the last commit; a resend commits
    // regardless.
    if (resend_ || (over && !(cur == last_committed_))) {
      out.send = kSendCommit;
      last_committed_ = last_sent_ = cur;
      last_send_ = now;
      sent_any_ = true;
      resend_ = false;
      gesturing_ = gesture_ended_ = false;
    } else if (over) {
      gesturing_ = gesture_ended_ = false;
    } else if (gesturing_ && !(cur == last_sent_) && (!sent_any_ || now - last_send_ >= kLiveMs)) {
      out.send = kSendProgress;
      last_sent_ = cur;
      last_send_ = now;
      sent_any_ = true;
    }
    if (out.send != kSendNone) out.sent = cur;
    if (resend_) wake = 0;
    if (gesturing_) {
      // With the last input at 1000 and now 1100, the commit is due in 150 ms.
      wake = std::min(wake, gesture_ended_ ? 0.0 : std::max(0.0, last_input_ + kCommitMs - now));
      if (!(cur == last_sent_)) wake = std::min(wake, std::max(0.0, last_send_ + kLiveMs - now));
    }
  }
  out.display = display_;
  out.wake = std::isfinite(wake) ? wake : -1;
  return out;
}

}  // namespace bc
