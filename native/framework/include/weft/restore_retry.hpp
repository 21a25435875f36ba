#pragma once
// A window that may not be minimised was: it is asked back, shown and
// active, until the window manager has done both. A manager still busy
// iconifying it drops a map, and one under load drops an activation, so
// one ask is not enough; one that never obliges is given up on after a
// bounded number of asks. Pure: the backend's timer ticks it with what the
// window looks like, and does the asking.

namespace weft {

class RestoreRetry {
 public:
  // Asks after the first, one per tick: with the backends' tick of
  // kTickMs, some ten seconds of trying.
  static constexpr int kTickMs = 200;
  static constexpr int kMaxAsks = 50;
  explicit RestoreRetry(int max_asks = kMaxAsks) : max_asks_(max_asks) {}

  enum class Step {
    Idle,      // not bringing the window back: nothing to do
    Restore,   // still minimised: map it again and ask for it to be active
    Activate,  // shown, not active: ask for it to be active
    Done,      // shown and active: back (said once)
    GaveUp,    // the manager never obliged within the asks (said once)
  };

  // The window was seen minimised: the caller restores it now, and ticks
  // from then on. Seen minimised again while at it: the asks start over.
  void minimised() {
    running_ = true;
    asks_ = 1;
  }
  // One tick of the timer, with the window as it is now.
  Step tick(bool shown, bool active) {
    if (!running_) return Step::Idle;
    if (shown && active) {
      running_ = false;
      return Step::Done;
    }
    if (asks_ >= max_asks_) {
      running_ = false;
      return Step::GaveUp;
    }
    ++asks_;
    return shown ? Step::Activate : Step::Restore;
  }
  // It may be minimised again, or is gone: no more asks.
  void stop() { running_ = false; }
  bool running() const { return running_; }

 private:
  int max_asks_;
  int asks_ = 0;
  bool running_ = false;
};

}  // namespace weft
