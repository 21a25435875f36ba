#pragma once
// Who owns the windows that the overlap test treats apart on a Linux
// desktop, matched exactly against a window's program name, class or
// instance name.

#include <string_view>
#include <vector>

namespace moravine::focus_lock::platform {

struct OwnerLists {
  // Always covering the class, whatever else they are: launchers.
  std::vector<std::string_view> always;
  // Never covering: the desktop's own interface.
  std::vector<std::string_view> ignored;
  // Window kinds that never cover: panels, the desktop, notifications, drag icons.
  std::vector<std::string_view> passed_types;
};

inline const OwnerLists& linux_owner_lists() {
  static const OwnerLists lists{
      // ALWAYS_OVERLAY_OWNERS
      {"rofi", "Rofi", "dmenu", "ulauncher", "Ulauncher", "albert", "Albert", "krunner", "synapse", "Synapse"},
      // IGNORED_SYSTEM_OWNERS
      {
          // input-method candidate windows
          "ibus-ui-gtk3", "Ibus-ui-gtk3", "ibus-x11", "ibus-daemon", "ibus-extension-gtk3", "fcitx", "Fcitx",
          "fcitx5", "Fcitx5", "fcitx-qimpanel",
          // the desktop portal's screen-share dialog
          "xdg-desktop-portal", "xdg-desktop-portal-gtk", "Xdg-desktop-portal-gtk", "xdg-desktop-portal-gnome",
          "Xdg-desktop-portal-gnome", "xdg-desktop-portal-kde", "xdg-desktop-portal-lxqt",
          // notification popups
          "dunst", "Dunst", "notify-osd", "Notify-osd", "xfce4-notifyd", "Xfce4-notifyd", "mate-notification-daemon",
          "Mate-notification-daemon", "notification-daemon", "Notification-daemon", "lxqt-notificationd",
      },
      {"_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_NOTIFICATION",
       "_NET_WM_WINDOW_TYPE_DND"},
  };
  return lists;
}

}  // namespace moravine::focus_lock::platform
