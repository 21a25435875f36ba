/*
 * Sorts one paste into text runs and formula runs held in a Pasted. classify_paste checks size and
 * encoding, cleans both inputs, then tries the readers in order, from explicit markup (MathML,
 * delimiters) down to guesses from the look of the text. The readers hand their pieces to add_run,
 * which checks formulas with validate_latex and merges neighbouring text. When the paste goes into
 * a formula, the runs are joined into one formula at the end, or replaced by the plain text if
 * that fails.
 */
#include "paste.hpp"

#include "codes.hpp"
#include "utf8.hpp"
#include "validate.hpp"

namespace bm {

namespace {

std::string_view trim(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only s is lowered, so what must be given in lower case. The result is a byte offset into s, not
// relative to from; a from past the end gives npos.
std::size_t find_ci(std::string_view s, std::string_view what, std::size_t from = 0) {
  for (std::size_t i = from; i + what.size() <= s.size(); ++i) {
    std::size_t k = 0;
    while (k < what.size() && lower(s[i + k]) == what[k]) ++k;
    if (k == what.size()) return i;
  }
  return std::string_view::npos;
}

// Text with control characters (decoded: C0 but tab and line ends, DEL, C1)
// and format characters left out.
std::string clean(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t at = i;
    char32_t cp = next_cp(s, i);
    // The original bytes from at to i are copied, so a kept character is never re-encoded. next_cp
    // moves i, which is why the loop has no step of its own.
    if (cp == '\t' || cp == '\n' || cp == '\r' || (!is_control(cp) && !is_format(cp))) out.append(s.substr(at, i - at));
  }
  return out;
}

std::string unescape_html(std::string_view s) {
  struct Entity {
    std::string_view name, text;
  };
  constexpr Entity kEntities[] = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"},
                                  {"&apos;", "'"}, {"&nbsp;", " "}};
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    bool done = false;
    if (s[i] == '&') {
      for (const Entity& e : kEntities) {
        // substr shortens itself near the end of s, so a cut-off entity simply fails to match and
        // is copied as it stands. Output is not scanned again: "&amp;lt;" gives "&lt;", not "<".
        if (s.substr(i, e.name.size()) == e.name) {
          out += e.text;
          i += e.name.size();
          done = true;
          break;
        }
      }
    }
    if (!done) out += s[i++];
  }
  return out;
}

// The text of HTML without its tags, spaces collapsed.
std::string html_text(std::string_view h) {
  std::string raw;
  for (std::size_t i = 0; i < h.size(); ++i) {
    if (h[i] == '<') {
      std::size_t end = h.find('>', i);
      // A '<' that is never closed ends the text there; the rest is dropped.
      if (end == std::string_view::npos) break;
      std::string_view tag = h.substr(i, end - i);
      // A result of 0 makes this a prefix test, so "<br/>" and "<BR>" count too. The space keeps
      // words on either side of a line or block end from running together.
      if (find_ci(tag, "<br") == 0 || find_ci(tag, "</p") == 0 || find_ci(tag, "</div") == 0) raw += ' ';
      i = end;
      continue;
    }
    raw += h[i];
  }
  // Entities are decoded only after the tags are gone; the other way round, "a &lt; b" would turn
  // into a '<' that reads as the start of a tag.
  std::string text = unescape_html(raw), out;
  for (char c : text) {
    bool sp = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (sp) {
      // One space is kept even at the start, since the text may follow a formula; from_mathml
      // strips the outer edges later.
      if (out.empty() || out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// Keeps two rules for the runs: a math run is trimmed, not empty and accepted by validate_latex,
// and two text runs never stand side by side. The refusal is settled before the merge, so a
// refused formula joins the text before it. Text is not trimmed, as its spaces separate it from
// formulas.
void add_run(Pasted& p, bool math, std::string text) {
  if (!math && text.empty()) return;
  if (math) {
    text = std::string(trim(text));
    if (text.empty()) return;
    // What the engine would refuse stays as written.
    if (validate_latex(text) != R_NONE) {
      math = false;
    } else {
      p.has_math = true;
    }
  }
  if (!p.runs.empty() && !p.runs.back().math && !math) {
    p.runs.back().text += text;
  } else {
    p.runs.push_back({math, std::move(text)});
  }
}

// MathML elements with a TeX annotation, with the text around them.
bool from_mathml(Pasted& p, std::string_view html) {
  if (find_ci(html, "application/x-tex") == std::string_view::npos) return false;
  std::size_t i = 0;
  bool any = false;
  while (i < html.size()) {
    std::size_t open = find_ci(html, "<math", i);
    if (open == std::string_view::npos) break;
    std::size_t close = find_ci(html, "</math>", open);
    if (close == std::string_view::npos) break;
    std::string_view el = html.substr(open, close - open);
    std::string before = html_text(html.substr(i, open - i));
    std::size_t ann = find_ci(el, "application/x-tex");
    // The encoding attribute sits inside the annotation's start tag, so the next '>' ends that tag
    // and the TeX starts one past it. npos is carried from ann through body to end, so one test
    // below covers each missing piece. For ">x^2</annotation" body is 0 and end is 4, giving 3
    // bytes, "x^2".
    std::size_t body = ann == std::string_view::npos ? ann : el.find('>', ann);
    std::size_t end = body == std::string_view::npos ? body : find_ci(el, "</annotation", body);
    add_run(p, false, before);
    if (end != std::string_view::npos) {
      add_run(p, true, unescape_html(el.substr(body + 1, end - body - 1)));
      any = true;
    } else {
      add_run(p, false, html_text(el));
    }
    // 7 is the length of "</math>".
    i = close + 7;
  }
  if (!any) return false;
  add_run(p, false, html_text(html.substr(i)));
  // Markup spaces at the edges are not the pasted text's.
  if (!p.runs.empty() && !p.runs.front().math) {
    std::string& f = p.runs.front().text;
    f.erase(0, f.find_first_not_of(' ') == std::string::npos ? f.size() : f.find_first_not_of(' '));
  }
  if (!p.runs.empty() && !p.runs.back().math) {
    std::string& b = p.runs.back().text;
    while (!b.empty() && b.back() == ' ') b.pop_back();
  }
  // Trimming can leave an edge run of nothing but spaces empty, for example between the start of
  // the HTML and a leading formula.
  std::erase_if(p.runs, [](const PasteRun& r) { return r.text.empty(); });
  return true;
}

// Text with $…$ formulas inside.
bool from_dollars(Pasted& p, std::string_view s) {
  std::vector<std::size_t> marks;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The byte after a backslash is skipped, so "\$" is no mark, while the '$' in "\\$" is one.
    if (s[i] == '\\') {
      ++i;
      continue;
    }
    if (s[i] == '$') marks.push_back(i);
  }
  if (marks.size() < 2 || marks.size() % 2 != 0) return false;
  std::size_t at = 0;
  // Marks are taken in pairs. "a $x$ b" has marks 2 and 4: text "a ", formula "x", then at is 5
  // and the tail is " b".
  for (std::size_t k = 0; k < marks.size(); k += 2) {
    add_run(p, false, std::string(s.substr(at, marks[k] - at)));
    add_run(p, true, std::string(s.substr(marks[k] + 1, marks[k + 1] - marks[k] - 1)));
    at = marks[k + 1] + 1;
  }
  add_run(p, false, std::string(s.substr(at)));
  return p.has_math;
}

bool is_word_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A word processor's linear form, or typed math: operators with digits or
// single letters, and no word of text.
bool looks_linear(std::string_view s) {
  if (s.empty() || s.size() > 200 || s.find('\n') != std::string_view::npos) return false;
  constexpr std::string_view kSigns[] = {"^", "_", "/", "=", "<", ">", "√", "≤", "≥", "≠", "±", "×", "÷", "∞", "²", "³", "+"};
  bool sign = false;
  for (std::string_view g : kSigns) sign = sign || s.find(g) != std::string_view::npos;
  if (!sign) return false;
  constexpr std::string_view kWords[] = {"sin", "cos", "tan", "cot", "log", "ln", "lg", "exp", "max", "min", "sqrt", "lim"};
  for (std::size_t i = 0; i < s.size();) {
    if (!is_word_letter(s[i])) {
      if (static_cast<unsigned char>(s[i]) >= 0x80) {
        // Letters with marks are Vietnamese words: text.
        std::size_t j = i;
        char32_t cp = next_cp(s, j);
        if ((cp >= 0xC0 && cp <= 0x24F) || (cp >= 0x1E00 && cp <= 0x1EFF)) return false;
        i = j;
        continue;
      }
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < s.size() && is_word_letter(s[j])) ++j;
    std::string_view w = s.substr(i, j - i);
    // Runs of one or two letters pass as variables, longer ones only if listed, in lower case.
    // "2x+sin y" passes; "a = cat" fails on "cat".
    bool known = w.size() <= 2;
    for (std::string_view k : kWords) known = known || w == k;
    if (!known) return false;
    i = j;
  }
  return true;
}

bool looks_tex(std::string_view s) {
  return !s.empty() && s[0] == '\\' && s.size() > 1 && is_word_letter(s[1]) && s.find('\n') == std::string_view::npos;
}

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (next_cp(s, i) == kBadUtf8) return false;
  return true;
}

// Text that typing would make a formula of: a script or a fraction bar
// between letters or digits.
bool has_math_hint(std::string_view s) {
  auto alnum = [](char c) { return is_word_letter(c) || (c >= '0' && c <= '9') || c == ')'; };
  // The bounds leave a neighbour on both sides and skip empty input. "(a+b)/2" is a hint, "a / b"
  // is not, because of the space before the bar.
  for (std::size_t i = 1; i + 1 < s.size(); ++i)
    if ((s[i] == '^' || s[i] == '_' || s[i] == '/') && alnum(s[i - 1]) && s[i + 1] != ' ') return true;
  return s.find("√") != std::string_view::npos;
}

}  // namespace

std::string unwrap_tex(std::string_view s) {
  s = trim(s);
  struct Delims {
    std::string_view open, close;
  };
  // "$$" must come before "$": tried as "$", "$$x$$" would leave "$x$" inside and be refused for
  // its dollar signs.
  constexpr Delims kDelims[] = {{"$$", "$$"}, {"\\[", "\\]"}, {"\\(", "\\)"}, {"$", "$"}};
  for (const Delims& d : kDelims) {
    // The length test stops the opening and closing delimiters from sharing bytes, as they would
    // in a lone "$".
    if (s.size() < d.open.size() + d.close.size() || s.substr(0, d.open.size()) != d.open ||
        s.substr(s.size() - d.close.size()) != d.close)
      continue;
    std::string_view in = trim(s.substr(d.open.size(), s.size() - d.open.size() - d.close.size()));
    // "$a$ and $b$" also starts and ends with '$'; the dollars inside reveal several formulas. An
    // escaped "\$" inside is refused as well.
    if (in.empty() || in.find('$') != std::string_view::npos) return "";
    for (std::string_view bad : {"\\(", "\\)", "\\[", "\\]"}) {
      // A delimiter preceded by another backslash is let through, so a row break with spacing such
      // as "\\[2pt]" does not count as a nested "\[".
      for (std::size_t at = in.find(bad); at != std::string_view::npos; at = in.find(bad, at + 1))
        if (at == 0 || in[at - 1] != '\\') return "";
    }
    return std::string(in);
  }
  return "";
}

Pasted classify_paste(const TypingCtx& ctx, bool in_formula, bool force_formula, std::string_view text_in,
                      std::string_view html_in) {
  Pasted p;
  if (text_in.size() + html_in.size() > kMaxPasteBytes) {
    p.status = ST_OUT_OF_BUDGET;
    return p;
  }
  // Bytes that are not UTF-8 get one answer, wherever they are.
  if (!valid_utf8(text_in) || !valid_utf8(html_in)) {
    p.status = ST_INVALID;
    return p;
  }
  // Cleaning decodes characters, so it comes after the UTF-8 check. t is a view into text, which
  // must stay alive and unchanged as long as t is used.
  const std::string text = clean(text_in), html = clean(html_in);
  const std::string_view t = trim(text);
  const bool whole = in_formula || force_formula;
  // An empty result means the typing rules gave nothing.
  auto typed = [&](std::string_view keys) {
    Typed ty = convert_typing(trim(keys), ctx, false);
    return ty.ok ? ty.latex : std::string();
  };
  // The first branch that accepts wins. from_mathml and from_dollars fill p while being tested,
  // hence their empty bodies.
  if (!html.empty() && from_mathml(p, html)) {
  } else if (std::string in = unwrap_tex(t); !in.empty()) {
    add_run(p, true, in);
  } else if (from_dollars(p, text)) {
  } else if (looks_tex(t) && validate_latex(t) == R_NONE) {
    add_run(p, true, std::string(t));
    // Keeping the text is offered only where the formula was guessed, not where delimiters or an
    // annotation marked it, and not when a formula was asked for.
    p.offer_keep_text = !whole;
  } else if (looks_linear(t) || (whole && !t.empty())) {
    std::string latex = typed(t);
    if (!latex.empty() && validate_latex(latex) == R_NONE) {
      add_run(p, true, latex);
      p.offer_keep_text = !whole;
    } else {
      add_run(p, false, text);
    }
  } else {
    add_run(p, false, text);
    p.offer_convert = has_math_hint(t);
  }
  if (whole) {
    // Inside a formula everything goes into it.
    std::string latex;
    for (const PasteRun& r : p.runs) latex += r.math ? r.text : typed(r.text);
    p.runs.clear();
    // Reset so that the test after add_run reflects the joined formula alone, not an earlier run.
    p.has_math = false;
    p.offer_convert = false;
    add_run(p, true, latex);
    // The joined formula was empty or refused. Whatever add_run left is replaced by the trimmed
    // plain text; if that is empty too, the result has no runs and the status stays 0.
    if (!p.has_math) {
      p.runs.clear();
      if (!t.empty()) p.runs.push_back({false, std::string(t)});
    }
  }
  return p;
}

}  // namespace bm
