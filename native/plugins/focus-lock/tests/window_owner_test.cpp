/*
 * Table tests for two decisions: whether a wheel step counts as staying in the class, given the
 * windows under the pointer, and how many monitors a display has when each X screen reports its
 * own count. Both tests stream the row's description into the failure message, so a new case needs
 * only one more row.
 */
#include "window_owner.hpp"

#include <gtest/gtest.h>

namespace moravine::focus_lock {
namespace {

constexpr std::int64_t kOwnPid = 4000;
constexpr std::uint32_t kClass = 0x1200007;
constexpr std::uint32_t kFrame = 0x400021;      // the window manager's frame of the class window
constexpr std::uint32_t kPopup = 0x1200090;     // a <select> list or a context menu of the page
constexpr std::uint32_t kOtherFrame = 0x400077;
constexpr std::uint32_t kOther = 0x1600003;

TEST(WindowOwner, WhereAWheelStepCounts) {
  // To the function a child process is just another owner: 4001 does not match 4000, so a browser
  // the client launched is treated like any other program.
  const std::optional<std::int64_t> wm = 700, ours = kOwnPid, other = 5000, child_of_ours = 4001;
  struct Case {
    const char* what;
    // Outermost window first, so a framed window comes after its frame; empty when nothing but the
    // desktop is there.
    std::vector<WindowUnderPointer> path;
    bool stays;
  };
  // The class window is accepted by its id even with no owner known, while another window has to
  // belong to kOwnPid.
  const Case cases[] = {
      {"over the class window in its frame", {{kFrame, wm}, {kClass, ours}}, true},
      {"over the class window, the server not saying who made it", {{kFrame, wm}, {kClass, std::nullopt}}, true},
      {"over a popup list of the page", {{kPopup, ours}}, true},
      {"over a dialog of ours in a frame", {{kOtherFrame, wm}, {0x1200100, ours}}, true},
      {"over another program's window", {{kOtherFrame, wm}, {kOther, other}}, false},
      {"over a popup of another program", {{kOther, other}}, false},
      {"over a browser the client started", {{kOtherFrame, wm}, {kOther, child_of_ours}}, false},
      {"over a window whose maker is unknown", {{kOther, std::nullopt}}, false},
      {"over the bare desktop", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(scroll_stays_in_class(c.path, kClass, kOwnPid), c.stays) << c.what;
}

TEST(WindowOwner, MonitorsOfTheWholeDisplay) {
  using Counts = std::vector<std::optional<std::uint32_t>>;
  struct Case {
    const char* what;
    Counts per_screen;
    std::optional<std::uint32_t> total;
  };
  // A screen with no answer counts as one monitor, so {1, null} gives 2, but a reported 0 adds
  // nothing, so {1, 0} gives 1.
  const Case cases[] = {
      {"one screen, one monitor", {1}, 1},
      {"one screen, two monitors", {2}, 2},
      {"a second X screen", {1, 1}, 2},
      {"a second X screen that lists nothing", {1, std::nullopt}, 2},
      {"a screen with every output off", {1, 0}, 1},
      {"no screen", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(display_monitors(c.per_screen), c.total) << c.what;
}

}  // namespace
}  // namespace moravine::focus_lock
