// The session's undo history: one step per command that changes something.
#include "edit_internal.hpp"

namespace bm::edit {

void remember(Session& s) {
  s.undo.push_back(s.st);
  if (s.undo.size() > kMaxHistory) s.undo.erase(s.undo.begin());
  s.redo.clear();
}

bool step_history(Session& s, bool undo) {
  std::vector<EditState>& from = undo ? s.undo : s.redo;
  std::vector<EditState>& to = undo ? s.redo : s.undo;
  if (from.empty()) return false;
  s.selecting = s.selected_all = false;
  to.push_back(s.st);
  s.st = from.back();
  from.pop_back();
  return true;
}

}  // namespace bm::edit
