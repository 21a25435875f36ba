// Pasting into a formula: what the typing rules understand goes in as a
// formula, the rest as text; right after, a chip turns the paste into text
// (or back into the formula).
#include "codes.hpp"
#include "edit_internal.hpp"
#include "paste.hpp"

namespace bm::edit {

namespace {

// Text as \text{…} keeps: TeX's special characters escaped, the ones text
// mode has no escape for left out.
std::string as_text(std::string_view t) {
  std::string out = "\\text{";
  for (char c : t) {
    switch (c) {
      case '{': case '}': case '$': case '%': case '&': case '#': case '_':
        out += '\\';
        out += c;
        break;
      case '\\': case '^': case '~': out += ' '; break;
      case '\n': case '\r': case '\t': out += ' '; break;
      default: out += c;
    }
  }
  return out + "}";
}

// The LaTeX put in at the caret; where it went.
bool put(Session& s, std::string_view latex, std::size_t& begin, std::size_t& end) {
  commit(s);
  take_selection(s);
  std::size_t before = s.st.latex.size(), a = caret_of(s.st);
  append(s, latex);
  if (s.st.latex.size() == before && !latex.empty()) return false;
  begin = a;
  end = caret_of(s.st);
  return true;
}

}  // namespace

void paste_command(Session& s, std::string_view text, std::string_view html) {
  Pasted p = classify_paste(s.ctx, true, false, text, html);
  if (p.status != ST_OK || p.runs.empty() || p.runs[0].text.empty()) {
    s.notice = "no_paste";
    return;
  }
  const bool math = p.runs[0].math;
  std::string latex = math ? p.runs[0].text : as_text(p.runs[0].text);
  if (!valid(latex)) {
    s.notice = "invalid";
    return;
  }
  EditState was = s.st;
  remember(s);
  Session::PasteOffer offer;
  if (!put(s, latex, offer.begin, offer.end)) {
    s.st = was;
    s.undo.pop_back();
    s.notice = "invalid";
    return;
  }
  s.notice = math ? "paste_formula" : "paste_text";
  if (!math) return;
  // Only what the typing rules turned into a formula may go back to text.
  std::string_view t = text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\n')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\n')) t.remove_suffix(1);
  offer.text = std::string(t);
  offer.latex = latex;
  s.paste = std::move(offer);
}

bool paste_chip(Session& s, const std::optional<Session::PasteOffer>& offer, std::string_view id) {
  if (!offer || (id == "paste_text") == offer->as_text) return false;
  Session::PasteOffer next = *offer;
  next.as_text = id == "paste_text";
  std::string mid = next.as_text ? as_text(next.text) : next.latex;
  std::string latex = s.st.latex.substr(0, offer->begin) + mid + s.st.latex.substr(offer->end);
  if (!valid(latex)) return false;
  remember(s);
  s.st.latex = std::move(latex);
  next.end = next.begin + mid.size();
  s.st.at = next.end;
  s.st.pending.clear();
  s.selecting = s.selected_all = false;
  s.paste = std::move(next);
  return true;
}

}  // namespace bm::edit
