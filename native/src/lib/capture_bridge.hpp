#pragma once
// Decides the page's display-capture requests: refused for pages that are not
// ours, else answered with the picker kind the student chose just before
// (share_surface), or with the whole screen when no choice comes in time.
//
// The choice and the request can reach us in either order: a choice waits
// up to 10 s for a request, a request waits 1.5 s for a choice. A newer
// request refuses the one still waiting. Every request is answered once.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace moravine {

enum CaptureDecision : int { kRefuse = 0, kWholeScreen = 1, kOneWindow = 2 };

inline constexpr std::chrono::seconds kChoiceFresh{10};
inline constexpr std::chrono::milliseconds kChoiceWait{1500};

// Is the requesting page ours? Embedded pages, and pages of our own local
// asset server (only on its port, only while it runs).
bool capture_origin_is_ours(const std::string& page_url, bool local_server_active, std::uint16_t local_port);

class CaptureBridge;

// The framework's display-capture hook: the requesting window, the page's
// URL, and the answer (allow or refuse) to give once on the main thread.
using DisplayCaptureHook =
    std::function<void(const std::string& window, const std::string& url, std::function<void(bool)> decide)>;

// Called once by the setup hook, on the main thread, with the web view's way
// of taking the hook: its display-capture requests go to `bridge`. On Linux
// the desktop portal's picker offers screens and windows alike, so both
// picker kinds allow. `on_pending` hears true when a request comes in and
// false when it is answered (the focus monitoring pauses its overlap test
// meanwhile, since the desktop's picker may cover the class window).
void install_capture_hook(const std::function<void(DisplayCaptureHook)>& set_hook, CaptureBridge& bridge,
                          const std::atomic<bool>& local_server_active, std::optional<std::uint16_t> local_port,
                          std::function<void(bool pending)> on_pending = {});

class CaptureBridge {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Runs the task on the main thread after the delay; false when it cannot.
  using Later = std::function<bool(std::chrono::milliseconds, std::function<void()>)>;
  using Decide = std::function<void(int decision)>;

  CaptureBridge(Clock clock, Later later);

  // Main thread: a display-capture request of a page.
  void request(bool origin_is_ours, Decide decide);
  // Any thread: share_surface stored a choice (1 screen, 2 window).
  void store_choice(int kind);
  // Main thread, posted by share_surface after store_choice: answers a
  // waiting request with a fresh choice.
  void apply_surface_choice();

 private:
  struct Taken {
    bool fresh = false;
    int kind = 0;
  };
  // Empties the slot; whether what it held was fresh.
  Taken take_surface_choice();
  // Answers the waiting request (only request `id` when `check_id`).
  void resolve_pending_capture(bool check_id, std::uint64_t id, int decision);

  Clock clock_;
  Later later_;

  std::mutex choice_mu_;
  std::optional<std::pair<int, std::chrono::steady_clock::time_point>> choice_;

  std::mutex pending_mu_;
  bool pending_ = false;
  Decide pending_decide_;
  std::uint64_t pending_id_ = 0;

  std::atomic<std::uint64_t> next_id_{1};
};

}  // namespace moravine
