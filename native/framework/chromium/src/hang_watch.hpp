#pragma once
// Whether the page's renderer still answers: a probe goes to the page on
// each tick, and one left unanswered for the limit means the page is hung.
// Pure: the loop's timer brings the time, the glue sends the probe and ends
// the renderer when told.

#include <chrono>
#include <cstdint>
#include <optional>

namespace weft::chromium {

class HangWatch {
 public:
  using Clock = std::chrono::steady_clock;
  explicit HangWatch(std::chrono::milliseconds limit) : limit_(limit) {}

  enum class Step {
    Wait,   // nothing to do now
    Probe,  // send a probe numbered probe()
    Hung,   // the probe has gone unanswered for the limit: said once per probe
  };
  Step tick(Clock::time_point now);
  std::uint64_t probe() const { return probe_; }
  // Any answer to probe `n` (an error too: the renderer spoke). Answers to
  // earlier probes, of a renderer since replaced, change nothing.
  void answered(std::uint64_t n);
  // A new renderer, or one that may rightly stay silent for a while (a
  // dialog of the page's own is open): what was outstanding no longer counts.
  void restart();
  void pause(bool paused);

 private:
  std::chrono::milliseconds limit_;
  std::uint64_t probe_ = 0;
  std::optional<Clock::time_point> sent_;
  bool said_ = false;
  bool paused_ = false;
};

}  // namespace weft::chromium
