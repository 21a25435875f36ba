/*
 * Turns a LaTeX formula into a tree of nodes by recursive descent. row_into collects items until a
 * stopping token and reports why it stopped; groups, fences, optional arguments and table cells
 * each accept only the stops they expect. atom reads one item and hands commands to control, which
 * calls back for nested parts. Nodes name each other by index into one vector that add() may move,
 * so no reference to a node may be held across a call that adds one. The first failure sticks in
 * the shared state and makes every level return.
 */
#include "parser.hpp"

#include "chem.hpp"
#include "codes.hpp"
#include "parse_state.hpp"
#include "utf8.hpp"
#include "vocab.hpp"

namespace bm {

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Why a row stopped.
enum class Stop : std::uint8_t { End, Brace, Bracket, Right, Amp, Newline, EndEnv, Fail };

// Methods that return an index give kNone both on failure and when the input yields no item, such
// as a comment, so callers have to check ok() to tell the two apart.
class Parser : public ParseState {
 public:
  explicit Parser(std::string_view s) : ParseState(s) {}

  std::uint32_t root() {
    std::uint32_t row = add(K::Row);
    Stop why = row_into(row, false, false);
    // With both flags false, the stops left besides End are a stray }, \right or \end, and none of
    // them has a partner at the top level.
    if (ok() && why != Stop::End) fail(ST_BAD_LATEX);
    return row;
  }

 private:
  void skip_spaces() {
    while (pos < src.size() && (src[pos] == ' ' || src[pos] == '\n' || src[pos] == '\r' || src[pos] == '\t') && step()) ++pos;
  }

  // The command name at pos (after its backslash): letters, or one
  // character; pos is moved past it.
  std::string_view command() {
    std::size_t start = pos;
    if (pos < src.size() && is_letter(src[pos])) {
      while (pos < src.size() && is_letter(src[pos])) ++pos;
      if (pos < src.size() && src[pos] == '*') ++pos;  // align* and friends
    } else if (pos < src.size()) {
      std::size_t i = pos;
      // Steps over a whole code point, so a multi-byte character after the backslash is not split.
      // A backslash at the very end gives an empty name, which control rejects.
      next_cp(src, i);
      pos = i;
    }
    return src.substr(start, pos - start);
  }

  // Items of a row until a stop; scripts attach to the item before them.
  Stop row_into(std::uint32_t row, bool in_env, bool in_bracket) {
    // Every row counts as a level, which bounds the recursion for deeply nested input.
    if (!enter()) return Stop::Fail;
    Stop why = Stop::End;
    std::size_t item_at = pos;
    if (ok()) nodes()[row].src_begin = static_cast<std::uint32_t>(pos);
    for (;;) {
      if (!step()) {
        why = Stop::Fail;
        break;
      }
      skip_spaces();
      // Taken after the spaces, so an item's range starts at its first byte, and the row's range
      // ends where the stopping token begins.
      item_at = pos;
      if (pos >= src.size()) break;
      char c = src[pos];
      // The closing token is left unread here, and the caller steps over it. The same holds for ],
      // \right and \end, whereas & and a line break are consumed.
      if (c == '}') {
        why = Stop::Brace;
        break;
      }
      // Outside an optional argument, ] is an ordinary character.
      if (in_bracket && c == ']') {
        why = Stop::Bracket;
        break;
      }
      if (c == '&' && in_env) {
        ++pos;
        why = Stop::Amp;
        break;
      }
      if (c == '^' || c == '_' || c == '\'') {
        if (!script(row)) {
          why = Stop::Fail;
          break;
        }
        Node& scripted = nodes()[nodes()[row].kids.back()];
        // An end of 0 means the script had no base, as in a leading ^2, so the range starts at the
        // script sign. Otherwise it starts at the base and grows: x_1^2 covers 0 to 3 after the
        // subscript and 0 to 5 after the superscript.
        if (scripted.src_end == 0) scripted.src_begin = static_cast<std::uint32_t>(item_at);
        scripted.src_end = static_cast<std::uint32_t>(pos);
        continue;
      }
      if (c == '\\') {
        std::size_t save = pos;
        ++pos;
        std::string_view cmd = command();
        if (cmd == "right") {
          // Goes back to the backslash, because fence skips the six bytes of \right itself.
          pos = save;
          why = Stop::Right;
          break;
        }
        if (cmd == "end") {
          pos = save;
          why = Stop::EndEnv;
          break;
        }
        if (cmd == "\\" || cmd == "cr") {
          if (in_env) {
            why = Stop::Newline;
            break;
          }
          continue;  // a line break outside an environment is dropped
        }
        // No stop after all: atom reads the command again from its backslash.
        pos = save;
      }
      std::uint32_t item = atom(in_env);
      if (!ok()) {
        why = Stop::Fail;
        break;
      }
      // Comments, \color and dropped commands succeed without an item, so there is nothing to add.
      if (item != kNone) {
        kid(row, item);
        mark(item, item_at);
      }
    }
    if (ok()) nodes()[row].src_end = static_cast<std::uint32_t>(item_at);
    leave();
    return ok() ? why : Stop::Fail;
  }

  // An item's bytes, unless it is a group (which keeps its content's).
  void mark(std::uint32_t item, std::size_t from) {
    Node& n = nodes()[item];
    // In {ab} the group keeps 1 to 3, the range of its content, not 0 to 4 with the braces. A row
    // newly made for an empty argument still has end 0 and is marked below.
    if (n.kind == K::Row && n.src_end != 0) return;
    n.src_begin = static_cast<std::uint32_t>(from);
    n.src_end = static_cast<std::uint32_t>(pos);
  }

  // ^, _ or a prime after the last item of the row.
  bool script(std::uint32_t row) {
    char c = src[pos++];
    std::vector<std::uint32_t>& kids = nodes()[row].kids;
    std::uint32_t base;
    // Further scripts join the existing node, so x_1^2 is one Scripts node, not two nested ones.
    if (!kids.empty() && nodes()[kids.back()].kind == K::Scripts) {
      base = kids.back();
    } else {
      // A script with nothing before it gets an empty row as its base.
      std::uint32_t target = kids.empty() ? add(K::Row) : kids.back();
      if (!ok()) return false;
      base = add(K::Scripts);
      if (!ok()) return false;
      // The scripted item starts where its base does.
      nodes()[base].src_begin = nodes()[target].src_begin;
      nodes()[base].src_end = nodes()[target].src_end;
      std::uint32_t sub = add(K::Row), sup = add(K::Row);
      if (!ok()) return false;
      // The slots are fixed: 0 is the base, 1 the subscript, 2 the superscript. Both script rows
      // exist even when unused; the bits in sub tell which were written.
      nodes()[base].kids = {target, sub, sup};
      // Fetched anew, because the add() calls above may have moved the nodes and left the earlier
      // kids reference dangling. The new node takes the place of its base in the row.
      std::vector<std::uint32_t>& k2 = nodes()[row].kids;
      if (k2.empty()) k2.push_back(base); else k2.back() = base;
    }
    std::uint8_t bit = c == '_' ? HAS_SUB : HAS_SUP;
    std::uint32_t slot = nodes()[base].kids[c == '_' ? 1 : 2];
    // Primes take no argument and are appended to the superscript, so f'' holds two of them.
    if (c == '\'') {
      std::uint32_t prime = sym(0x2032, C_ORD, F_MATH);
      if (!ok()) return false;
      kid(slot, prime);
      nodes()[base].sub |= HAS_SUP;
      return true;
    }
    // A second script of the same kind is an error, as in x^2^3. A superscript after primes is
    // allowed, so f'^2 puts the prime and the 2 in one slot.
    if ((nodes()[base].sub & bit) != 0 && !(bit == HAS_SUP && only_primes(slot))) return fail(ST_BAD_LATEX);
    std::uint32_t arg = argument();
    if (!ok()) return false;
    kid(slot, arg);
    nodes()[base].sub |= bit;
    return true;
  }

  bool only_primes(std::uint32_t row) {
    for (std::uint32_t k : nodes()[row].kids)
      if (nodes()[k].kind != K::Sym || nodes()[k].cp != 0x2032) return false;
    return true;
  }

  // One argument: a braced group, a command, or one character.
  std::uint32_t argument() {
    // Commands can nest without braces, as in \sqrt\sqrt x, so each argument counts as a level
    // too.
    if (!enter()) return kNone;
    skip_spaces();
    std::uint32_t out = kNone;
    if (pos >= src.size() || src[pos] == '}' || src[pos] == '&' || src[pos] == '^' || src[pos] == '_') {
      fail(ST_BAD_LATEX);
    } else if (src[pos] == '{') {
      out = group();
    } else if (src.substr(pos, 2) == "\\\\") {
      fail(ST_BAD_LATEX);
    } else {
      std::size_t from = pos;
      out = atom(false);
      // A command that yields no item still fills its place with an empty row, so parents such as
      // Frac have a valid child in every slot.
      if (ok() && out == kNone) out = add(K::Row);
      if (ok()) mark(out, from);
    }
    leave();
    return ok() ? out : kNone;
  }

  std::uint32_t group() {
    ++pos;  // {
    std::uint32_t row = add(K::Row);
    if (!ok()) return kNone;
    Stop why = row_into(row, false, false);
    if (!ok()) return kNone;
    // Reaching the end of the input or a stray \right here means the brace was not closed.
    if (why != Stop::Brace) {
      fail(ST_BAD_LATEX);
      return kNone;
    }
    ++pos;  // }
    return row;
  }

  // [ … ] after a command, or kNone when there is none.
  std::uint32_t optional() {
    skip_spaces();
    if (pos >= src.size() || src[pos] != '[') return kNone;
    ++pos;
    std::uint32_t row = add(K::Row);
    if (!ok()) return kNone;
    // A ] inside braces does not end the argument, since group reads its content with in_bracket
    // false.
    Stop why = row_into(row, false, true);
    if (!ok()) return kNone;
    if (why != Stop::Bracket) {
      fail(ST_BAD_LATEX);
      return kNone;
    }
    ++pos;
    return row;
  }

  // The raw contents of a braced argument, braces inside kept.
  bool braced_text(std::string& out) {
    skip_spaces();
    if (pos >= src.size() || src[pos] != '{') return fail(ST_BAD_LATEX);
    int depth = 0;
    std::size_t start = pos + 1;
    // Starts on the opening brace itself, which brings depth to 1; the matching brace brings it
    // back to 0.
    for (; pos < src.size(); ++pos) {
      if (!step()) return false;
      char c = src[pos];
      if (c == '\\') {
        // Skips the escaped character, so \} does not close the argument: {a\}b} gives a\}b.
        ++pos;
        continue;
      }
      if (c == '{') ++depth;
      if (c == '}' && --depth == 0) {
        out.assign(src.substr(start, pos - start));
        ++pos;
        return true;
      }
    }
    return fail(ST_BAD_LATEX);
  }

  std::uint32_t sym(char32_t cp, std::uint8_t cls, std::uint8_t font) {
    std::uint32_t n = add(K::Sym);
    if (!ok()) return kNone;
    Node& node = nodes()[n];
    node.cp = cp;
    // For a symbol, sub holds the spacing class; other node kinds use the same field for flags or
    // sizes.
    node.sub = cls;
    node.font = font;
    return n;
  }

  std::uint32_t atom(bool in_env) {
    char c = src[pos];
    if (c == '{') return group();
    if (c == '\\') {
      ++pos;
      return control(in_env);
    }
    if (c == '%') {
      while (pos < src.size() && src[pos] != '\n' && step()) ++pos;
      // The newline is left for skip_spaces.
      return kNone;
    }
    if (c == '~') {
      ++pos;
      std::uint32_t n = add(K::Space);
      if (ok()) nodes()[n].sub = 6;
      return n;
    }
    if (c == '&' || c == '#' || c == '$') {
      // Stray alignment marks and the like are kept as written.
      ++pos;
      return raw(std::string(1, c));
    }
    if (is_digit(c)) {
      std::uint32_t n = sym(static_cast<char32_t>(c), C_ORD, F_TEXT);
      ++pos;
      return n;
    }
    if (is_letter(c)) {
      ++pos;
      return sym(static_cast<char32_t>(c), C_ORD, F_ITALIC);
    }
    std::size_t i = pos;
    char32_t cp = next_cp(src, i);
    pos = i;
    if (cp == kBadUtf8) {
      fail(ST_BAD_LATEX);
      return kNone;
    }
    return sym(cp, punct_class(cp), cp < 0x80 ? static_cast<std::uint8_t>(F_TEXT) : glyph_font(cp));
  }

  // The class depends on the character alone, not on its neighbours, so the minus in -x is C_BIN
  // as well.
  static std::uint8_t punct_class(char32_t cp) {
    switch (cp) {
      case '+': case '-': case '*': case 0xB1: case 0xD7: case 0xF7: case 0x2212: return C_BIN;
      case '=': case '<': case '>': case ':': case 0x2264: case 0x2265: case 0x2260: case 0x2192: return C_REL;
      case '(': case '[': return C_OPEN;
      case ')': case ']': return C_CLOSE;
      case ',': case ';': return C_PUNCT;
      default: return C_ORD;
    }
  }

  // Letters of every script are text; the rest is the math font's.
  static std::uint8_t glyph_font(char32_t cp) {
    // Covers accented Latin letters, including the Vietnamese ones: ế is U+1EBF and falls in the
    // second range. Greek α, U+03B1, falls in neither and goes to the math font.
    if ((cp >= 0xC0 && cp <= 0x24F) || (cp >= 0x1E00 && cp <= 0x1EFF)) return F_ITALIC;
    return F_MATH;
  }

  std::uint32_t raw(std::string text) {
    std::uint32_t n = add(K::Raw);
    if (!ok()) return kNone;
    nodes()[n].text = std::move(text);
    // Lets users of the tree learn that something was kept as written without walking it.
    tree.has_raw = true;
    return n;
  }

  // The body is parsed before this call, so a failure in it shows up in the first check and no
  // wrapper is made.
  std::uint32_t wrap(K kind, std::string_view text, std::uint32_t body) {
    if (!ok()) return kNone;
    std::uint32_t n = add(kind);
    if (!ok()) return kNone;
    nodes()[n].text.assign(text);
    nodes()[n].kids.push_back(body);
    return n;
  }

  std::uint32_t control(bool in_env) {
    // atom has already passed the backslash; start points back at it, so raw text includes it.
    std::size_t start = pos - 1;
    std::string_view cmd = command();
    if (cmd.empty()) {
      fail(ST_BAD_LATEX);
      return kNone;
    }
    int width;
    // Asked first, so a one-character command that is a space does not reach the branch for
    // escaped characters.
    if (space_width(cmd, width)) {
      std::uint32_t n = add(K::Space);
      // Negative widths are stored as a signed byte in an unsigned field: -3 becomes 253, so a
      // reader has to cast back to int8_t.
      if (ok()) nodes()[n].sub = static_cast<std::uint8_t>(static_cast<std::int8_t>(width));
      return n;
    }
    if (cmd.size() == 1 && !is_letter(cmd[0])) {
      char e = cmd[0];
      if (e == '|') return sym(0x2016, C_ORD, F_MATH);
      if (is_escaped_char(e))
        return sym(static_cast<char32_t>(e), e == '{' ? C_OPEN : e == '}' ? C_CLOSE : C_ORD, F_MATH);
      return raw(std::string(src.substr(start, pos - start)));
    }
    if (const SymbolInfo* s = find_symbol(cmd)) return sym(s->cp, s->cls, F_MATH);
    if (const SymbolInfo* s = find_large_op(cmd)) {
      std::uint32_t n = add(K::LargeOp);
      if (!ok()) return kNone;
      nodes()[n].cp = s->cp;
      skip_spaces();
      if (src.substr(pos, 9) == "\\nolimits") {
        pos += 9;
        nodes()[n].sub = 1;
      } else if (src.substr(pos, 7) == "\\limits") {
        // \limits is consumed and leaves sub at 0; \nolimits sets it to 1.
        pos += 7;
      }
      return n;
    }
    if (is_function(cmd)) {
      std::uint32_t n = add(K::Func);
      if (ok()) nodes()[n].text.assign(cmd);
      return n;
    }
    if (cmd == "operatorname") {
      std::string name;
      if (!braced_text(name)) return kNone;
      std::uint32_t n = add(K::Func);
      if (ok()) nodes()[n].text = std::move(name);
      return n;
    }
    if (cmd == "square") return add(K::Hole);
    if (cmd == "frac" || cmd == "dfrac" || cmd == "tfrac" || cmd == "cfrac" || cmd == "binom" || cmd == "dbinom" ||
        cmd == "tbinom")
      return two_args(cmd[cmd.size() - 1] == 'm' ? K::Binom : K::Frac, cmd);
    if (cmd == "sqrt") {
      std::uint32_t index = optional();
      if (!ok()) return kNone;
      std::uint32_t body = argument();
      if (!ok()) return kNone;
      std::uint32_t n = add(K::Sqrt);
      if (!ok()) return kNone;
      // The body comes first and the index second, the reverse of the source, so a root without an
      // index has one child: \sqrt[3]{x} stores x, then 3.
      nodes()[n].kids.push_back(body);
      if (index != kNone) nodes()[n].kids.push_back(index);
      return n;
    }
    if (cmd == "left") return fence();
    if (cmd == "middle") {
      std::string_view d = delimiter_token();
      char32_t cp = find_delimiter(d);
      // A delimiter that is not known comes back as 0 and is treated as bad input.
      if (!ok() || cp == 0) {
        fail(ST_BAD_LATEX);
        return kNone;
      }
      return sym(cp, C_REL, F_MATH);
    }
    if (int size = big_size(cmd)) {
      std::string_view d = delimiter_token();
      char32_t cp = find_delimiter(d);
      if (!ok() || cp == 0) {
        fail(ST_BAD_LATEX);
        return kNone;
      }
      std::uint32_t n = add(K::Big);
      if (!ok()) return kNone;
      nodes()[n].sub = static_cast<std::uint8_t>(size);
      nodes()[n].cp = cp;
      return n;
    }
    if (is_accent(cmd)) return wrap(K::Accent, cmd, argument());
    if (is_math_font(cmd)) return wrap(K::Font, cmd, argument());
    if (cmd == "underbrace" || cmd == "overbrace") return wrap(K::Underbrace, cmd, argument());
    if (cmd == "boxed") return wrap(K::Box, cmd, argument());
    if (cmd == "colorbox" || cmd == "color" || cmd == "textcolor") {
      std::string colour;
      if (!braced_text(colour)) return kNone;
      if (cmd == "color") return kNone;  // switches the colour of what follows; drawn in the run's colour
      std::uint32_t n = wrap(K::Box, cmd, argument());
      // The colour goes into aux, while text holds the command, which tells these boxes from
      // \boxed.
      if (ok()) nodes()[n].aux = std::move(colour);
      return n;
    }
    if (cmd == "hphantom" || cmd == "vphantom" || cmd == "phantom") return wrap(K::Phantom, cmd, argument());
    if (cmd == "not") {
      skip_spaces();
      if (pos >= src.size()) {
        fail(ST_BAD_LATEX);
        return kNone;
      }
      // A comment or a colour switch is no atom: there is nothing to strike
      // through. \not\not… nests without braces, so it counts as a level.
      if (!enter()) return kNone;
      std::uint32_t body = atom(in_env);
      leave();
      if (ok() && body == kNone) {
        fail(ST_BAD_LATEX);
        return kNone;
      }
      return wrap(K::Not, cmd, body);
    }
    if (is_style_command(cmd)) {
      // Takes no argument: the node stands in the row as an item of its own.
      std::uint32_t n = add(K::Style);
      if (ok()) nodes()[n].text.assign(cmd);
      return n;
    }
    if (is_dropped_command(cmd)) return kNone;
    if (cmd == "label") {
      std::string ignored;
      // The text is thrown away, but a missing or unclosed argument is still recorded as a
      // failure.
      braced_text(ignored);
      return kNone;
    }
    if (cmd == "tag") {
      std::string tag;
      if (!braced_text(tag)) return kNone;
      std::uint32_t n = add(K::Tag);
      if (ok()) nodes()[n].text = std::move(tag);
      return n;
    }
    if (is_text_command(cmd)) {
      std::string text;
      if (!braced_text(text)) return kNone;
      std::uint32_t n = add(K::Text);
      if (!ok()) return kNone;
      nodes()[n].text = unescape_text(text);
      nodes()[n].aux.assign(cmd);
      return n;
    }
    if (cmd == "begin") return environment();
    if (cmd == "ce") {
      std::string body;
      if (!braced_text(body)) return kNone;
      return parse_chem(*this, body);
    }
    return unknown(start);
  }

  // An unknown command kept as written, with the braced or bracketed
  // arguments right after it.
  std::uint32_t unknown(std::size_t start) {
    for (;;) {
      // Spaces belong to the raw text only when another argument follows. In \foo{a} [b] c the
      // text kept is \foo{a} [b], and the position goes back to the space before c.
      std::size_t save = pos;
      skip_spaces();
      if (pos < src.size() && (src[pos] == '{' || src[pos] == '[')) {
        char open = src[pos], close = open == '{' ? '}' : ']';
        int depth = 0;
        for (; pos < src.size(); ++pos) {
          if (!step()) return kNone;
          if (src[pos] == '\\') {
            ++pos;
            continue;
          }
          // Counts just the kind of bracket that was opened, so a [ inside braces needs no
          // partner.
          if (src[pos] == open) ++depth;
          if (src[pos] == close && --depth == 0) break;
        }
        if (pos >= src.size()) {
          fail(ST_BAD_LATEX);
          return kNone;
        }
        ++pos;
        continue;
      }
      pos = save;
      break;
    }
    return raw(std::string(src.substr(start, pos - start)));
  }

  std::string_view delimiter_token() {
    skip_spaces();
    if (pos >= src.size()) {
      fail(ST_BAD_LATEX);
      return {};
    }
    std::size_t start = pos;
    if (src[pos] == '\\') {
      ++pos;
      std::string_view name = command();
      // \| \{ \} keep their backslash: they are not | { }.
      return name.size() == 1 && !is_letter(name[0]) ? src.substr(start, pos - start) : name;
    }
    std::size_t i = pos;
    next_cp(src, i);
    pos = i;
    return src.substr(start, pos - start);
  }

  std::uint32_t fence() {
    std::string_view l = delimiter_token();
    char32_t lc = find_delimiter(l);
    if (!ok() || lc == 0) {
      fail(ST_BAD_LATEX);
      return kNone;
    }
    std::uint32_t body = add(K::Row);
    if (!ok()) return kNone;
    Stop why = row_into(body, false, false);
    if (!ok()) return kNone;
    if (why != Stop::Right) {
      fail(ST_BAD_LATEX);
      return kNone;
    }
    // row_into stopped on the backslash of \right.
    pos += 6;  // \right
    std::string_view r = delimiter_token();
    char32_t rc = find_delimiter(r);
    if (!ok() || rc == 0) {
      fail(ST_BAD_LATEX);
      return kNone;
    }
    std::uint32_t n = add(K::Fence);
    if (!ok()) return kNone;
    Node& node = nodes()[n];
    // The left delimiter is stored both as a code point and as UTF-8 text; the right one is found
    // only in aux.
    node.cp = lc;
    append_utf8(node.text, lc);
    append_utf8(node.aux, rc);
    node.kids.push_back(body);
    return n;
  }

  std::uint32_t two_args(K kind, std::string_view cmd) {
    // Arguments are read in source order, so child 0 is the numerator or upper entry and child 1
    // the lower one.
    std::uint32_t a = argument();
    if (!ok()) return kNone;
    std::uint32_t b = argument();
    if (!ok()) return kNone;
    std::uint32_t n = add(kind);
    if (!ok()) return kNone;
    nodes()[n].text.assign(cmd);
    nodes()[n].kids = {a, b};
    return n;
  }

  bool env_name(std::string& name) {
    if (!braced_text(name)) return false;
    if (name.empty()) return fail(ST_BAD_LATEX);
    return true;
  }

  // Rules at the head of an array row: \hline and \cline{a-b}.
  bool row_rules(std::string& rules) {
    for (;;) {
      skip_spaces();
      // The next character must not be a letter, or a longer command that begins with the same
      // letters would be cut in two.
      if (src.substr(pos, 6) == "\\hline" && (pos + 6 >= src.size() || !is_letter(src[pos + 6]))) {
        pos += 6;
        rules += "\\hline ";
        continue;
      }
      if (src.substr(pos, 6) == "\\cline" && (pos + 6 >= src.size() || !is_letter(src[pos + 6]))) {
        pos += 6;
        std::string span;
        if (!braced_text(span)) return false;
        rules += "\\cline{" + span + "} ";
        continue;
      }
      return true;
    }
  }

  std::uint32_t environment() {
    // Steps back over the six bytes of \begin, so an unknown environment can be kept from its
    // backslash on.
    std::size_t start = pos - 6;
    std::string name;
    if (!env_name(name)) return kNone;
    if (!is_known_env(name)) return unknown_env(start, name);
    std::uint32_t env = add(K::Env);
    if (!ok()) return kNone;
    nodes()[env].text = name;
    if (name == "array" || name == "subarray") {
      std::string spec;
      if (!braced_text(spec)) return kNone;
      nodes()[env].aux = std::move(spec);
    }
    if (!enter()) return kNone;
    for (;;) {
      std::uint32_t row = add(K::Row);
      if (!ok()) return kNone;
      std::string rules;
      // Rules have to be taken before the first cell, where row_into would read them as items.
      // They are stored in one spelling, each followed by a space: \hline\hline becomes "\hline
      // \hline ".
      if (!row_rules(rules)) return kNone;
      nodes()[row].aux = std::move(rules);
      kid(env, row);
      Stop why;
      do {
        std::uint32_t cell = add(K::Row);
        if (!ok()) return kNone;
        kid(row, cell);
        why = row_into(cell, true, false);
        if (!ok()) return kNone;
      } while (why == Stop::Amp);
      if (why == Stop::Newline) continue;
      if (why != Stop::EndEnv) {
        fail(ST_BAD_LATEX);
        return kNone;
      }
      break;
    }
    leave();
    pos += 4;  // \end
    std::string closing;
    if (!env_name(closing)) return kNone;
    if (closing != name) {
      fail(ST_BAD_LATEX);
      return kNone;
    }
    drop_empty_last_row(env);
    return env;
  }

  // "a \\ b \\" ends with an empty row that is not drawn.
  void drop_empty_last_row(std::uint32_t env) {
    std::vector<std::uint32_t>& rows = nodes()[env].kids;
    // An environment with a single row keeps it even when it is empty.
    if (rows.size() < 2) return;
    const Node& last = nodes()[rows.back()];
    // A last row that carries rules stays, since a closing \hline is written there. The removed
    // row is just unlinked; its nodes remain in the vector.
    if (last.kids.size() == 1 && nodes()[last.kids[0]].kids.empty() && last.aux.empty()) rows.pop_back();
  }

  // An environment this engine does not know, kept as written up to its
  // matching \end.
  std::uint32_t unknown_env(std::size_t start, const std::string& name) {
    // The opening \begin has been read already. Only the same name is counted, so other
    // environments inside pass through as plain text.
    int depth = 1;
    const std::string open = "\\begin{" + name + "}", close = "\\end{" + name + "}";
    while (pos < src.size()) {
      if (!step()) return kNone;
      if (src.compare(pos, open.size(), open) == 0) {
        ++depth;
        pos += open.size();
      } else if (src.compare(pos, close.size(), close) == 0) {
        pos += close.size();
        if (--depth == 0) return raw(std::string(src.substr(start, pos - start)));
      } else {
        ++pos;
      }
    }
    fail(ST_BAD_LATEX);
    return kNone;
  }

  static std::string unescape_text(const std::string& t) {
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
      // Drops the backslash before these characters only; other commands keep theirs. Bare braces
      // vanish and ~ becomes a space, so 50\% {a}~b turns into 50% a b.
      if (t[i] == '\\' && i + 1 < t.size() && std::string_view("{}%&#_$ ").find(t[i + 1]) != std::string_view::npos) {
        out += t[++i];
      } else if (t[i] == '{' || t[i] == '}') {
        continue;
      } else if (t[i] == '~') {
        out += ' ';
      } else {
        out += t[i];
      }
    }
    return out;
  }
};

}  // namespace

ParseResult parse_latex(std::string_view latex) {
  Parser p(latex);
  std::uint32_t root = p.root();
  // The tree is handed over even after a failure, when it may be half built, so callers have to
  // look at the status first.
  ParseResult out{p.status(), std::move(p.tree)};
  out.tree.root = root;
  return out;
}

}  // namespace bm
