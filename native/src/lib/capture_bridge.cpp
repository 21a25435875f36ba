/*
 * Matches a page's request to capture the display with the kind of picker chosen for it, whichever
 * arrives first. The installed hook judges the page's origin and hands the request to the bridge,
 * which refuses it, answers it from a stored choice, or parks it until a choice or a timer
 * resolves it. The choice and the parked request have separate locks, and handlers run with
 * neither held. Request ids keep an old timer from answering a newer request.
 */
#include "capture_bridge.hpp"

#include "weft/url.hpp"

namespace moravine {

bool capture_origin_is_ours(const std::string& page_url, bool local_server_active, std::uint16_t local_port) {
  auto url = weft::Url::parse(page_url);
  if (!url) return false;
  if (weft::is_app_protocol_page(*url)) return true;
  return local_server_active && url->scheme == "http" && url->host == "localhost" && url->port == local_port;
}

void install_capture_hook(const std::function<void(DisplayCaptureHook)>& set_hook, CaptureBridge& bridge,
                          const std::atomic<bool>& local_server_active, std::optional<std::uint16_t> local_port,
                          std::function<void(bool pending)> on_pending) {
  // The bridge and the flag are captured by reference and must outlive the hook. The flag is read
  // anew at each request, whereas the port is fixed at installation.
  set_hook([&bridge, &local_server_active, local_port, on_pending](const std::string&, const std::string& url,
                                                                  std::function<void(bool)> decide) {
    bool ours = capture_origin_is_ours(url, local_server_active.load(), local_port.value_or(0));
    if (on_pending) on_pending(true);
    // The bridge answers every request exactly once, so the count comes back down.
    bridge.request(ours, [decide = std::move(decide), on_pending](int decision) {
      if (on_pending) on_pending(false);
      decide(decision != kRefuse);
    });
  });
}

CaptureBridge::CaptureBridge(Clock clock, Later later) : clock_(std::move(clock)), later_(std::move(later)) {}

CaptureBridge::Taken CaptureBridge::take_surface_choice() {
  std::optional<std::pair<int, std::chrono::steady_clock::time_point>> held;
  {
    std::lock_guard lock(choice_mu_);
    // Swapping empties the slot even if the choice turns out stale, so a choice serves at most one
    // request.
    held.swap(choice_);
  }
  if (!held) return {};
  // Whole seconds are cut off, not rounded: 9.9 s counts as 9 and is fresh, 10.0 s is not.
  auto age = std::chrono::duration_cast<std::chrono::seconds>(clock_() - held->second);
  return {age < kChoiceFresh, held->first};
}

void CaptureBridge::store_choice(int kind) {
  auto now = clock_();
  std::lock_guard lock(choice_mu_);
  choice_ = std::make_pair(kind, now);
}

void CaptureBridge::resolve_pending_capture(bool check_id, std::uint64_t id, int decision) {
  Decide decide;
  {
    std::lock_guard lock(pending_mu_);
    // Makes late calls harmless: if request 2 has replaced request 1, the timer of request 1 finds
    // another id and leaves.
    if (!pending_ || (check_id && pending_id_ != id)) return;
    pending_ = false;
    decide = std::move(pending_decide_);
    pending_decide_ = nullptr;
  }
  // Called outside the lock: the handler may start another request.
  if (decide) decide(decision);
}

void CaptureBridge::request(bool origin_is_ours, Decide decide) {
  if (!decide) return;
  if (!origin_is_ours) {
    decide(kRefuse);
    return;
  }
  Taken choice = take_surface_choice();
  if (choice.fresh) {
    decide(choice.kind);
    return;
  }
  std::uint64_t id = next_id_.fetch_add(1);
  Decide earlier;
  bool had_earlier = false;
  {
    std::lock_guard lock(pending_mu_);
    had_earlier = pending_;
    earlier = std::move(pending_decide_);
    pending_ = true;
    pending_decide_ = std::move(decide);
    pending_id_ = id;
  }
  if (had_earlier && earlier) earlier(kRefuse);
  // The task holds a bare pointer to the bridge, which must still exist when the delay ends.
  bool scheduled = later_ && later_(kChoiceWait, [this, id] { resolve_pending_capture(true, id, kWholeScreen); });
  // Without a timer nothing would be sure to end the wait, so the request is answered at once.
  if (!scheduled) resolve_pending_capture(true, id, kWholeScreen);
}

void CaptureBridge::apply_surface_choice() {
  bool pending;
  {
    std::lock_guard lock(pending_mu_);
    pending = pending_;
  }
  if (!pending) return;  // the choice waits for the next request
  Taken choice = take_surface_choice();
  // A stale choice is dropped, and the request goes on waiting for its timer.
  if (choice.fresh) resolve_pending_capture(false, 0, choice.kind);
}

}  // namespace moravine
