/*
 * Builds menus, reads accelerator text such as "CmdOrCtrl+Q", and checks a menu tree before use. A
 * MenuItem is either a submenu, with a label and children, or a plain item with an id and perhaps
 * an accelerator. check_menu walks the tree depth first and stops at the first broken rule.
 */
#include "weft/menu.hpp"

#include <set>

#include "weft/text.hpp"

namespace weft {

MenuItem submenu(std::string label, std::vector<MenuItem> items) {
  MenuItem m;
  m.label = std::move(label);
  m.items = std::move(items);
  // The flag, not the presence of children, makes it a submenu, so one with an empty list still
  // counts as such.
  m.submenu = true;
  return m;
}

std::vector<MenuItem> default_menu(const std::string& product_name) {
  return {submenu(product_name, {{std::string(kQuitMenuId), "Quit " + product_name, "CmdOrCtrl+Q"}})};
}

// Each part before a '+' must be a modifier and the last part is the key: "Ctrl+Shift+Q" sets
// control, then shift, and leaves "Q". "Ctrl+" fails on its empty key, and "Ctrl++" fails because
// the empty part between the signs is no modifier.
std::optional<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator out;
  std::size_t start = 0;
  for (;;) {
    auto plus = text.find('+', start);
    std::string_view part = text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    if (plus == std::string_view::npos) {
      if (part.empty()) return std::nullopt;
      // The key is kept as written; neither its case nor its name is checked here.
      out.key = std::string(part);
      return out;
    }
    std::string m = ascii_lower(part);
    if (m == "cmdorctrl" || m == "commandorcontrol" || m == "ctrl" || m == "control") out.control = true;
    else if (m == "shift") out.shift = true;
    else if (m == "alt" || m == "option") out.alt = true;
    else if (m == "super" || m == "meta" || m == "cmd" || m == "command") out.super = true;
    else return std::nullopt;
    start = plus + 1;
  }
}

namespace {

Result<void> check_items(const std::vector<MenuItem>& items, std::set<std::string>& ids) {
  for (const MenuItem& item : items) {
    if (item.submenu) {
      if (!item.id.empty()) return Err{"menu: a submenu has no id (" + item.id + ")"};
      if (!item.accelerator.empty()) return Err{"menu: a submenu has no accelerator (" + item.label + ")"};
      // The same id set goes down into the submenu, so an id must be unique in the whole tree and
      // not just among its siblings.
      if (auto r = check_items(item.items, ids); !r) return r;
      continue;
    }
    if (item.id.empty()) return Err{"menu: the item " + item.label + " has no id"};
    if (!item.items.empty()) return Err{"menu: the item " + item.id + " is not a submenu"};
    if (!ids.insert(item.id).second) return Err{"menu: the id " + item.id + " is used twice"};
    if (!item.accelerator.empty() && !parse_accelerator(item.accelerator))
      return Err{"menu: cannot read the accelerator " + item.accelerator + " of " + item.id};
  }
  return {};
}

}  // namespace

Result<void> check_menu(const std::vector<MenuItem>& menu) {
  std::set<std::string> ids;
  return check_items(menu, ids);
}

}  // namespace weft
