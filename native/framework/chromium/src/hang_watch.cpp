/*
 * At most one probe is outstanding: sent_ holds its time until an answer with the current number
 * or a restart clears it, and tick measures its age against limit_.
 */
#include "hang_watch.hpp"

namespace weft::chromium {

HangWatch::Step HangWatch::tick(Clock::time_point now) {
  if (paused_) return Step::Wait;
  if (!sent_) {
    sent_ = now;
    ++probe_;
    return Step::Probe;
  }
  if (said_ || now - *sent_ < limit_) return Step::Wait;
  said_ = true;
  return Step::Hung;
}

void HangWatch::answered(std::uint64_t n) {
  if (n != probe_ || !sent_) return;
  sent_.reset();
  said_ = false;
}

void HangWatch::restart() {
  sent_.reset();
  said_ = false;
}

void HangWatch::pause(bool paused) {
  paused_ = paused;
  restart();
}

}  // namespace weft::chromium
