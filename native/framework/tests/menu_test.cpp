/*
 * Checks accelerator parsing, menu validation and the default menu against literal values. A parse
 * result is flattened to one string, and a validation result becomes its error text or an empty
 * string, so accepted and refused inputs share one table and one comparison.
 */
#include "weft/menu.hpp"

#include <gtest/gtest.h>

namespace weft {
namespace {

// Written back as "ctrl shift alt super key"; "-" when refused.
std::string read_back(std::string_view text) {
  auto a = parse_accelerator(text);
  if (!a) return "-";
  std::string out;
  if (a->control) out += "ctrl ";
  if (a->shift) out += "shift ";
  if (a->alt) out += "alt ";
  if (a->super) out += "super ";
  // The key keeps the case it was written in, so Q and q read back differently, while the modifier
  // order is fixed by the checks above.
  return out + a->key;
}

TEST(Menu, AcceleratorsAreReadOrRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"CmdOrCtrl+Q", "ctrl Q"}, {"commandorcontrol+shift+q", "ctrl shift q"}, {"Alt+Super+F4", "alt super F4"},
      {"F11", "F11"},          {"Hyper+Q", "-"},                          {"Ctrl+", "-"},
      {"", "-"},               {"+Q", "-"},
  };
  for (const auto& [text, read] : cases) EXPECT_EQ(read_back(text), read) << text;
}

TEST(Menu, ChecksIdsAcceleratorsAndSubmenus) {
  // An empty expected error means the menu is accepted, as with no items at all or a submenu
  // without children. Ids must differ across submenus too: x under A clashes with x under B.
  const std::pair<std::vector<MenuItem>, std::string> cases[] = {
      {{}, ""},
      {default_menu("Moravine Student"), ""},
      {{submenu("A", {{"x", "X", "Ctrl+X"}}), {"y", "Y"}}, ""},
      {{submenu("A", {})}, ""},
      {{submenu("A", {{"x", "X"}}), submenu("B", {{"x", "X again"}})}, "menu: the id x is used twice"},
      {{{"", "No id"}}, "menu: the item No id has no id"},
      {{{"x", "X", "Hyper+X"}}, "menu: cannot read the accelerator Hyper+X of x"},
      {{{"x", "X", "", {{"y", "Y"}}}}, "menu: the item x is not a submenu"},
  };
  for (const auto& [menu, error] : cases) {
    auto r = check_menu(menu);
    EXPECT_EQ(r.ok() ? "" : r.error(), error);
  }
}

TEST(Menu, TheDefaultMenuEndsItsFirstSubmenuWithTheQuitItem) {
  auto menu = default_menu("Moravine Student");
  ASSERT_EQ(menu.size(), 1u);
  ASSERT_TRUE(menu[0].submenu);
  EXPECT_EQ(menu[0].label, "Moravine Student");
  // Calling back() on an empty vector is undefined, so this ends the test first.
  ASSERT_FALSE(menu[0].items.empty());
  const MenuItem& quit = menu[0].items.back();
  EXPECT_EQ(quit.id, kQuitMenuId);
  EXPECT_EQ(quit.label, "Quit Moravine Student");
  EXPECT_EQ(quit.accelerator, "CmdOrCtrl+Q");
}

}  // namespace
}  // namespace weft
