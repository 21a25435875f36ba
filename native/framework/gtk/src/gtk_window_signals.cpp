#include "gtk_window.hpp"

namespace weft {

gboolean GtkWin::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  // The framework decides: guards, the page's close handler, or destroy().
  if (win->state_->sink) win->state_->sink->on_close_requested(win->label_);
  return TRUE;
}

gboolean GtkWin::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  // The minimise hint is advice that some managers (openbox) do not take:
  // a window that may not be minimised comes straight back.
  if (!win->minimizable_ && (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) &&
      (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED))
    win->restore_.minimised();
  return FALSE;
}

void GtkWin::on_destroy(GtkWidget*, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  if (!win->window_) return;
  // Destroyed by someone else than destroy(): the widget is going away now.
  win->stop_hang_timer();
  win->restore_.stop();
  win->web_.drop_pending("the window was closed");
  win->window_ = nullptr;
  win->web_.view = nullptr;
  if (win->state_->sink) win->state_->sink->on_destroyed(win->label_);
}

void GtkWin::on_realize(GtkWidget*, gpointer self) { static_cast<GtkWin*>(self)->apply_functions(); }

}  // namespace weft
