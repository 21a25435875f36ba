/*
 * Checks the rules that decide whether a window lying over the class window hides it. covers_class
 * judges one window by opacity, size, overlap, owner and type; any_covers applies that to a whole
 * stack. The cases start from one ordinary window that does cover and change a detail or two, so a
 * changed answer points at the rule behind that detail. Program names come from
 * platform::linux_owner_lists(), the real lists rather than test data.
 */
#include "overlay_rules.hpp"

#include <gtest/gtest.h>

namespace moravine::focus_lock {
namespace {

using platform::Rect;
using platform::StackedWindow;

constexpr std::int64_t kOwnPid = 4000;
const Rect kOurs{100, 100, 800, 600};  // right edge at 900, bottom at 700

// Spans 200 to 500 across and 200 to 400 down, fully inside kOurs, with a foreign pid and a name
// on no list. It covers as it stands.
StackedWindow other() {
  StackedWindow w;
  w.bounds = {200, 200, 300, 200};
  w.pid = 5000;
  w.process = "gedit";
  w.wm_instance = "gedit";
  w.wm_class = "Gedit";
  return w;
}

// Builds a fresh window for each call, so one case cannot leak its change into the next.
template <class F>
StackedWindow with(F change) {
  StackedWindow w = other();
  change(w);
  return w;
}

TEST(OverlayRules, WhichWindowsCoverTheClassWindow) {
  struct Case {
    const char* what;
    StackedWindow window;
    bool covers;
  };
  // Sharing an edge is not overlapping: a window starting at x = 900 begins where ours ends, while
  // one starting at 899 shares a column one pixel wide. A window from y = 0 with height 100 ends
  // exactly at our top edge.
  const Case cases[] = {
      {"another application's window over ours", other(), true},
      {"opacity 0.01 is transparent", with([](auto& w) { w.alpha = 0.01; }), false},
      {"opacity 0.02 is not", with([](auto& w) { w.alpha = 0.02; }), true},
      {"one pixel wide", with([](auto& w) { w.bounds.width = 1; }), false},
      {"two pixels wide", with([](auto& w) { w.bounds.width = 2; }), true},
      {"one pixel high", with([](auto& w) { w.bounds.height = 1; }), false},
      {"touching our right edge", with([](auto& w) { w.bounds = {900, 200, 100, 100}; }), false},
      {"touching our top edge", with([](auto& w) { w.bounds = {200, 0, 100, 100}; }), false},
      {"one pixel into our right edge", with([](auto& w) { w.bounds = {899, 200, 100, 100}; }), true},
      {"elsewhere on the screen", with([](auto& w) { w.bounds = {1000, 0, 300, 300}; }), false},
      {"nobody could tell the owner", with([](auto& w) { w.pid.reset(); }), false},
      {"our own process", with([](auto& w) { w.pid = kOwnPid; }), false},
      {"the ibus candidate window, by program", with([](auto& w) { w.process = "ibus-ui-gtk3"; }), false},
      {"the fcitx candidate window, by class", with([](auto& w) { w.wm_class = "Fcitx"; }), false},
      {"the portal's share dialog, by instance", with([](auto& w) { w.wm_instance = "xdg-desktop-portal-gtk"; }), false},
      {"a notification daemon's popup", with([](auto& w) { w.process = "dunst"; }), false},
      {"names match exactly and by case", with([](auto& w) { w.process = "IBUS-UI-GTK3"; }), true},
      {"a notification window of any application",
       with([](auto& w) { w.types = {"_NET_WM_WINDOW_TYPE_NOTIFICATION"}; }), false},
      {"a panel", with([](auto& w) { w.types = {"_NET_WM_WINDOW_TYPE_DOCK"}; }), false},
      {"a dialog counts", with([](auto& w) { w.types = {"_NET_WM_WINDOW_TYPE_DIALOG"}; }), true},
      {"a launcher counts even as a panel", with([](auto& w) {
         // A panel type alone would excuse the window, but a launcher's name weighs more. Opacity
         // weighs more still, as the next case shows.
         w.process = "rofi";
         w.types = {"_NET_WM_WINDOW_TYPE_DOCK"};
       }), true},
      {"but a transparent launcher does not", with([](auto& w) {
         w.wm_class = "Rofi";
         w.alpha = 0.0;
       }), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(covers_class(c.window, kOurs, kOwnPid, platform::linux_owner_lists()), c.covers) << c.what;
}

// A browser that draws the class window draws the page's lists and menus
// as windows of its own process.
TEST(OverlayRules, TheDrawingBrowsersWindowsAreOurs) {
  // Must be static, so that the lambda below can use it without capturing it.
  static constexpr std::int64_t kDrawer = 4100;
  const auto& lists = platform::linux_owner_lists();
  auto menu = with([](auto& w) { w.pid = kDrawer; });
  EXPECT_FALSE(covers_class(menu, kOurs, OwnProcesses(kOwnPid, kDrawer), lists));
  EXPECT_TRUE(covers_class(menu, kOurs, OwnProcesses(kOwnPid), lists)) << "another process without a drawer";
  EXPECT_TRUE(covers_class(other(), kOurs, OwnProcesses(kOwnPid, kDrawer), lists));
  // An own window pid of 0 with drawer 0 must not match each other. 0 as the drawer means there is
  // none, so a window that reports pid 0 is still foreign and covers.
  EXPECT_TRUE(covers_class(with([](auto& w) { w.pid = 0; }), kOurs, OwnProcesses(kOwnPid, 0), lists))
      << "no drawer is not a drawer of pid 0";
}

TEST(OverlayRules, AnyWindowOfTheStackCovers) {
  const auto& lists = platform::linux_owner_lists();
  auto ibus = with([](auto& w) { w.process = "ibus-ui-gtk3"; });
  EXPECT_FALSE(any_covers({}, kOurs, kOwnPid, lists));
  // Both windows lie over ours, but one is excused by its program name and the other by its
  // opacity, so the stack as a whole does not cover.
  EXPECT_FALSE(any_covers({ibus, with([](auto& w) { w.alpha = 0; })}, kOurs, kOwnPid, lists));
  // One covering window is enough, even with an excused one before it.
  EXPECT_TRUE(any_covers({ibus, other()}, kOurs, kOwnPid, lists));
}

}  // namespace
}  // namespace moravine::focus_lock
