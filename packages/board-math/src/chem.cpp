/*
 * Parses the body of a chemical formula into a Chem node whose children are its pieces in reading
 * order. Chem scans from left to right, and each call of next() consumes one piece: a space, an
 * arrow or operator, a coefficient, or a symbol with its scripts. The flag term_start_ decides
 * between readings of the same character, such as a plus between terms and a charge. Nodes are
 * passed around as indexes, with kNone for no node, and errors are recorded in the shared
 * ParseState, which run() checks before each piece.
 */
#include "chem.hpp"

#include <string>

#include "utf8.hpp"

namespace bm {

namespace {

// Plain ASCII ranges: the bytes of a multi-byte character match none of these three tests.
bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool lower(char c) { return c >= 'a' && c <= 'z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

class Chem {
 public:
  Chem(ParseState& st, std::string_view s) : st_(st), s_(s) {}

  std::uint32_t run() {
    std::uint32_t chem = st_.add(K::Chem);
    while (st_.ok() && i_ < s_.size()) {
      if (!st_.step()) break;
      std::uint32_t piece = next();
      // kNone comes back for a space as well as for a failure; st_.ok() tells them apart.
      if (piece != kNone) st_.kid(chem, piece);
    }
    return st_.ok() ? chem : kNone;
  }

 private:
  bool at(std::string_view t) const { return s_.substr(i_, t.size()) == t; }
  bool boundary(std::size_t j) const { return j >= s_.size() || s_[j] == ' '; }

  std::uint32_t sym(char32_t cp, std::uint8_t cls) {
    std::uint32_t n = st_.add(K::Sym);
    if (n == kNone) return kNone;
    Node& node = st_.nodes()[n];
    node.cp = cp;
    node.sub = cls;
    // ASCII characters take the text font; arrows, the centred dot and the minus sign take the
    // math font.
    node.font = cp < 0x80 ? F_TEXT : F_MATH;
    return n;
  }


  // Skips the arrow's len bytes, then reads an optional condition in brackets, which is set above
  // the arrow as raw text: "->[heat]" carries "heat". A missing closing bracket fails the parse.
  std::uint32_t arrow(char32_t cp, std::size_t len) {
    i_ += len;
    std::uint32_t a = sym(cp, C_REL);
    if (i_ < s_.size() && s_[i_] == '[') {
      std::size_t close = s_.find(']', i_);
      if (close == std::string_view::npos) {
        st_.fail(ST_BAD_LATEX);
        return kNone;
      }
      std::uint32_t cond = st_.add(K::Text);
      if (cond == kNone) return kNone;
      st_.nodes()[cond].text.assign(s_.substr(i_ + 1, close - i_ - 1));
      i_ = close + 1;
      return scripted(a, kNone, cond);
    }
    return a;
  }

  // A Scripts node has three children, base, sub and sup, in that order. An absent script is
  // filled with an empty Row, and the flags record which ones were given.
  std::uint32_t scripted(std::uint32_t base, std::uint32_t sub, std::uint32_t sup) {
    std::uint32_t n = st_.add(K::Scripts);
    std::uint32_t empty_sub = sub == kNone ? st_.add(K::Row) : sub;
    std::uint32_t empty_sup = sup == kNone ? st_.add(K::Row) : sup;
    if (!st_.ok()) return kNone;
    st_.nodes()[n].kids = {base, empty_sub, empty_sup};
    st_.nodes()[n].sub = static_cast<std::uint8_t>((sub != kNone ? HAS_SUB : 0) | (sup != kNone ? HAS_SUP : 0));
    return n;
  }

  std::uint32_t next() {
    char c = s_[i_];
    if (c == ' ') {
      ++i_;
      term_start_ = true;
      return kNone;
    }
    // The three-character arrows are tried before "<-", which would otherwise match the start of
    // "<->" and leave a stray ">".
    if (at("<=>")) return term(arrow(0x21CC, 3));
    if (at("<->")) return term(arrow(0x2194, 3));
    if (at("->")) return term(arrow(0x2192, 2));
    if (at("<-")) return term(arrow(0x2190, 2));
    // Only a lone ^ or v, with a space or the end after it, is an up or down arrow; elsewhere ^
    // introduces a charge.
    if (term_start_ && (c == '^' || c == 'v') && boundary(i_ + 1)) {
      ++i_;
      return term(sym(c == '^' ? 0x2191 : 0x2193, C_ORD));
    }
    if (term_start_ && c == '+' && boundary(i_ + 1)) {
      ++i_;
      return term(sym('+', C_BIN));
    }
    // Inside a term, as in C=C, the sign falls through to the general case and becomes an ordinary
    // symbol.
    if (c == '=' && term_start_) {
      ++i_;
      return term(sym('=', C_REL));
    }
    if (term_start_ && digit(c)) {
      // A coefficient: digits set as they are.
      std::uint32_t row = st_.add(K::Row);
      while (i_ < s_.size() && digit(s_[i_]) && st_.ok()) st_.kid(row, sym(static_cast<char32_t>(s_[i_++]), C_ORD));
      // Digits after this point are no coefficient: in 2H2O the first 2 is read here and the
      // second becomes the subscript of H.
      term_start_ = false;
      return row;
    }
    term_start_ = false;
    std::uint32_t base;
    if (upper(c)) {
      base = st_.add(K::Row);
      st_.kid(base, sym(static_cast<char32_t>(s_[i_++]), C_ORD));
      while (i_ < s_.size() && lower(s_[i_]) && st_.ok()) st_.kid(base, sym(static_cast<char32_t>(s_[i_++]), C_ORD));
    } else if (c == '.' || c == '*') {
      ++i_;
      return sym(0x22C5, C_BIN);
    } else {
      std::size_t j = i_;
      char32_t cp = next_cp(s_, j);
      i_ = j;
      if (cp == kBadUtf8) {
        st_.fail(ST_BAD_LATEX);
        return kNone;
      }
      base = sym(cp, c == '(' || c == '[' ? C_OPEN : C_ORD);
      // Only a closing bracket goes on to take scripts, as in (OH)2, where the 2 is attached to
      // the bracket itself.
      if (c != ')' && c != ']') return base;
    }
    // Subscript digits, then a charge.
    std::uint32_t sub = kNone, sup = kNone;
    std::size_t d = i_;
    while (d < s_.size() && digit(s_[d])) ++d;
    if (d > i_) {
      sub = row_of(s_.substr(i_, d - i_));
      i_ = d;
    }
    if (i_ < s_.size() && s_[i_] == '^') {
      ++i_;
      std::string_view charge;
      if (i_ < s_.size() && s_[i_] == '{') {
        std::size_t close = s_.find('}', i_);
        if (close == std::string_view::npos) {
          st_.fail(ST_BAD_LATEX);
          return kNone;
        }
        charge = s_.substr(i_ + 1, close - i_ - 1);
        i_ = close + 1;
      } else {
        std::size_t e = i_;
        while (e < s_.size() && digit(s_[e])) ++e;
        // Without braces a charge is digits and at most one sign: SO4^2- gives O the subscript 4
        // and the superscript 2 with a minus.
        if (e < s_.size() && (s_[e] == '+' || s_[e] == '-')) ++e;
        charge = s_.substr(i_, e - i_);
        i_ = e;
      }
      sup = row_of(charge);
    } else if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-') && boundary(i_ + 1)) {
      // A sign without ^ is a charge only before a space or the end, as in Na+.
      sup = row_of(s_.substr(i_, 1));
      ++i_;
    }
    if (sub == kNone && sup == kNone) return base;
    return scripted(base, sub, sup);
  }

  std::uint32_t row_of(std::string_view text) {
    std::uint32_t row = st_.add(K::Row);
    for (std::size_t j = 0; j < text.size() && st_.ok();) {
      char32_t cp = next_cp(text, j);
      if (cp == kBadUtf8) {
        st_.fail(ST_BAD_LATEX);
        break;
      }
      // A hyphen becomes a real minus sign, U+2212.
      st_.kid(row, sym(cp == '-' ? 0x2212 : cp, C_ORD));
    }
    return row;
  }

  // The argument is evaluated first, so the flag is set after the operator has been read. In
  // "->2H2O" the 2 is therefore a coefficient even without a space.
  std::uint32_t term(std::uint32_t n) {
    term_start_ = true;
    return n;
  }

  ParseState& st_;
  std::string_view s_;
  std::size_t i_ = 0;
  bool term_start_ = true;
};

}  // namespace

std::uint32_t parse_chem(ParseState& st, std::string_view body) {
  // leave() pairs with a successful enter(), so a refused one returns at once; a failed parse
  // still reaches leave().
  if (!st.enter()) return kNone;
  std::uint32_t n = Chem(st, body).run();
  st.leave();
  return n;
}

}  // namespace bm
