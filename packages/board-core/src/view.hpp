// The class view machine of one handle: the viewer's target and displayed
// views, the class view, follow and free modes, the controller's sends and
// the per-sender rules for remote views.
#pragma once

#include <array>
#include <cstdint>

namespace bc {

struct View {
  double x = 0, y = 0, zoom = 1;
  bool operator==(const View&) const = default;
};

// A view on the wire: tenths of a unit and zoom per mille.
struct WireView {
  std::int32_t x = 0, y = 0;
  std::uint32_t zoom = 0;
  bool operator==(const WireView&) const = default;
};

View clamp_view(View v);
WireView wire_of(const View& v);

enum ViewRole : std::uint8_t { kSolo = 0, kController = 1, kFollower = 2 };
enum GestureResult : std::uint8_t { kApplied = 0, kHeld = 1, kLocked = 2 };
enum ViewSend : std::uint8_t { kSendNone = 0, kSendProgress = 1, kSendCommit = 2 };

// VS_INPUT: kind and up to 11 fields, as in the request.
struct ViewInput {
  std::uint8_t kind = 0;
  double a[11] = {};
};

struct ViewTickOut {
  View display;
  bool animating = false;
  double wake = -1;
  std::uint8_t send = kSendNone;
  WireView sent;
};

class ViewMachine {
 public:
  static constexpr std::size_t kSenders = 16;

  void role(std::uint8_t r);
  // Whether the class view changed.
  bool remote(const WireView& v, std::uint64_t sender, double sent_ms, bool commit);
  void lock(bool on);
  std::uint8_t input(const ViewInput& in, double now);
  void gesture_end() { gesture_ended_ = gesturing_; }
  void back();
  void page(bool present, const WireView& v);
  void hold(bool on);
  void resend() { resend_ = true; }
  ViewTickOut tick(double now);

  const View& display() const { return display_; }
  const View& class_view() const { return class_; }
  bool free() const { return role_ == kFollower && free_; }
  bool locked() const { return locked_; }
  bool away() const { return away_; }
  bool held() const { return held_; }

  bool operator==(const ViewMachine&) const = default;

 private:
  struct Sender {
    std::uint64_t id = 0;
    double last = 0;         // send time of the last accepted frame
    bool jumped = false;     // a frame far older than `last` was seen
    double jumped_at = 0;    // its send time
    std::uint64_t seen = 0;  // for evicting the least recently seen
    bool used = false;
    bool operator==(const Sender&) const = default;
  };

  Sender* sender(std::uint64_t id, bool& fresh);
  // The follower eases to the class view, or waits for the hold to end.
  void follow_class();

  std::uint8_t role_ = kSolo;
  View class_, target_, display_;
  bool free_ = false, locked_ = false, held_ = false, away_ = false, pending_ = false;
  bool easing_ = false;
  double last_ease_ = 0;
  // Controller: the gesture and what was sent.
  bool gesturing_ = false, gesture_ended_ = false, resend_ = false;
  double last_input_ = 0;
  bool sent_any_ = false;
  double last_send_ = 0;
  WireView last_sent_{0, 0, 1000}, last_committed_{0, 0, 1000};
  std::array<Sender, kSenders> senders_{};
  std::uint64_t seen_clock_ = 0;
};

}  // namespace bc
