#pragma once
// Menus: items with an id, a label and an accelerator, grouped in submenus.
// This platform shows no menu bar: what a menu gives is the accelerators of
// its items, which work while a window of the application has focus.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "weft/result.hpp"

namespace weft {

struct MenuItem {
  std::string id;                // names the item in MenuActivated; empty for a submenu
  std::string label;
  std::string accelerator = {};  // e.g. "CmdOrCtrl+Q"; empty: none
  std::vector<MenuItem> items = {};  // a submenu's entries
  bool submenu = false;
};

MenuItem submenu(std::string label, std::vector<MenuItem> items);

// The framework's own Quit item: it asks the application to exit with code 0,
// which exit guards may refuse like any other exit request.
inline constexpr std::string_view kQuitMenuId = "weft:quit";

// The menu an application starts from: one submenu named after the product
// whose last item is the framework's Quit item (CmdOrCtrl+Q).
std::vector<MenuItem> default_menu(const std::string& product_name);

struct Accelerator {
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  std::string key;
};

// "CmdOrCtrl+Shift+Q" and the like; nullopt for an unknown modifier or no key.
std::optional<Accelerator> parse_accelerator(std::string_view text);

// A menu the framework accepts: every item that is not a submenu has an id,
// no id appears twice, and every accelerator can be read.
Result<void> check_menu(const std::vector<MenuItem>& menu);

}  // namespace weft
