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
  // Main thread, posted after store_choice: answers a waiting request.
  void apply_choice();

 private:
  struct Taken {
    bool fresh = false;
    int kind = 0;
  };
  Taken take_choice();
  void resolve(bool check_id, std::uint64_t id, int decision);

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
