/*
 * Binds the menu items' accelerators to a window as keyboard shortcuts; no menu is drawn here.
 * Each install_menu call drops the window's previous accelerator group and builds a new one from
 * the leaf items, whose accelerators gtk_accelerator_of has translated. A key press then reaches
 * the sink's on_menu with the item's id.
 */
#include <functional>

#include "gtk_window.hpp"
#include "weft/menu.hpp"
#include "weft/text.hpp"

namespace weft {

std::string gtk_accelerator_of(const std::string& accelerator) {
  auto a = parse_accelerator(accelerator);
  if (!a) return {};
  std::string out;
  if (a->control) out += "<Control>";
  if (a->shift) out += "<Shift>";
  if (a->alt) out += "<Alt>";
  if (a->super) out += "<Super>";
  // A single letter is lowered, as Q to q; a longer name such as F5 keeps its case, which GTK's
  // key names depend on.
  out += a->key.size() == 1 ? ascii_lower(a->key) : a->key;
  guint k = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse(out.c_str(), &k, &mods);
  return k == 0 ? std::string() : out;
}

// Owned by its closure. The id is a copy, so a shortcut does not depend on the item list passed to
// install_menu.
struct MenuBinding {
  GtkBackend::State* state;
  std::string id;
};

void GtkWin::install_menu(const std::vector<MenuItem>& items) {
  if (!window_) return;
  if (accel_) {
    gtk_window_remove_accel_group(GTK_WINDOW(window_), accel_);
    g_object_unref(accel_);
    accel_ = nullptr;
  }
  std::vector<const MenuItem*> leaves;
  std::function<void(const std::vector<MenuItem>&)> collect = [&](const std::vector<MenuItem>& level) {
    for (const MenuItem& item : level) {
      if (item.submenu) collect(item.items);
      else leaves.push_back(&item);
    }
  };
  collect(items);
  // accel_ stays null here, so an empty menu just removes the old shortcuts.
  if (leaves.empty()) return;
  accel_ = gtk_accel_group_new();
  for (const MenuItem* leaf : leaves) {
    const MenuItem& item = *leaf;
    std::string accel = gtk_accelerator_of(item.accelerator);
    if (accel.empty()) continue;
    guint key = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse(accel.c_str(), &key, &mods);
    auto* binding = new MenuBinding{state_, item.id};
    gboolean (*activate)(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer) =
        [](GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) -> gboolean {
      auto* b = static_cast<MenuBinding*>(data);
      if (b->state->sink) b->state->sink->on_menu(b->id);
      return TRUE;
    };
    GClosure* closure = g_cclosure_new(G_CALLBACK(activate), binding,
                                       [](gpointer data, GClosure*) { delete static_cast<MenuBinding*>(data); });
    gtk_accel_group_connect(accel_, key, mods, GTK_ACCEL_VISIBLE, closure);
  }
  // The window takes its own reference; ours stays in accel_ until the next install_menu drops it.
  gtk_window_add_accel_group(GTK_WINDOW(window_), accel_);
}

}  // namespace weft
