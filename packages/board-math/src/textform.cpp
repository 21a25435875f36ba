/*
 * Writes a formula tree as one line of plain text. text_form() starts Writer at the root; node()
 * returns the text of one node by calling itself on the kids, and row() and env() join the pieces
 * and decide where a space is needed. tidy() then removes the surplus spaces, so node() may add
 * them freely around relations. Kids are indexed without a check and followed without a depth
 * limit, so the tree must already have the shape that tree_well_formed() tests.
 */
#include "textform.hpp"

#include <string_view>

#include "utf8.hpp"
#include "vocab.hpp"

namespace bm {

namespace {

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "√", three bytes long,
// counts as one symbol.
std::size_t cp_count(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// A script or a fraction part of more than one symbol goes in parentheses.
std::string paren(const std::string& s) {
  // One symbol stays bare, as in "x/2", while "x+1" becomes "(x+1)". This return also takes the
  // empty string, on which front() and back() must not be called.
  if (cp_count(s) <= 1) return s;
  if (s.front() == '(' && s.back() == ')') return s;
  return "(" + s + ")";
}

// A combining mark follows the character it sits on, so the mark is written after each code point:
// "AB" under a vector becomes A, mark, B, mark. Spaces get none.
std::string marked(const std::string& s, char32_t mark) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = next_cp(s, i);
    if (cp == kBadUtf8) continue;
    append_utf8(out, cp);
    if (cp != ' ') append_utf8(out, mark);
  }
  return out;
}

char32_t accent_mark(std::string_view a) {
  if (a == "vec" || a == "overrightarrow") return 0x20D7;
  if (a == "overleftarrow") return 0x20D6;
  if (a == "overleftrightarrow") return 0x20E1;
  if (a == "overline" || a == "bar") return 0x0305;
  if (a == "underline") return 0x0332;
  if (a == "hat" || a == "widehat") return 0x0302;
  if (a == "dot") return 0x0307;
  if (a == "ddot") return 0x0308;
  if (a == "tilde" || a == "widetilde") return 0x0303;
  if (a == "check") return 0x030C;
  if (a == "breve") return 0x0306;
  if (a == "acute") return 0x0301;
  if (a == "grave") return 0x0300;
  // Zero tells the Accent case that there is no mark, and the body is then written plain.
  return 0;
}

class Writer {
 public:
  explicit Writer(const Tree& t) : t_(t) {}

  std::string node(std::uint32_t i) {
    const Node& n = t_.nodes[i];
    switch (n.kind) {
      case K::Row: return row(n);
      case K::Chem: return row(n);
      case K::Sym: {
        std::string s;
        append_utf8(s, n.cp);
        // "a=b" reads "a = b". Two relations side by side give a double space, which tidy()
        // reduces to one.
        return n.sub == C_REL ? " " + s + " " : s;
      }
      case K::Text: return n.text;
      case K::Func: return n.text;
      case K::Frac: return paren(node(n.kids[0])) + "/" + paren(node(n.kids[1]));
      case K::Binom: return "C(" + node(n.kids[0]) + "," + node(n.kids[1]) + ")";
      case K::Sqrt: {
        std::string body = paren(node(n.kids[0]));
        // The second kid exists only when an index was written, so the count is tested before
        // kids[1] is read.
        if (n.kids.size() < 2) return "√" + body;
        std::string index = node(n.kids[1]);
        if (index == "3") return "∛" + body;
        if (index == "4") return "∜" + body;
        return index + "√" + body;
      }
      case K::Scripts: {
        std::string s = node(n.kids[0]);
        // A relation's spaces go after its scripts.
        bool spaced = !s.empty() && s.back() == ' ';
        if (spaced) s.pop_back();
        // A script node has three kids even when a script is absent, an empty Row taking its
        // place, so the bits in sub decide what is written.
        if (n.sub & HAS_SUB) s += "_" + paren(node(n.kids[1]));
        if (n.sub & HAS_SUP) {
          std::string sup = node(n.kids[2]);
          // Primes follow the base directly: f′, not f^′.
          s += sup == "′" || sup == "′′" ? sup : "^" + paren(sup);
        }
        return spaced ? s + " " : s;
      }
      case K::Fence: {
        // "." is LaTeX's invisible delimiter and writes nothing, so a fence from "." to "|" around
        // x reads "x|".
        std::string l = n.text == "." ? "" : n.text, r = n.aux == "." ? "" : n.aux;
        return l + node(n.kids[0]) + r;
      }
      case K::Big:
      case K::LargeOp: {
        std::string s;
        append_utf8(s, n.cp);
        return s;
      }
      case K::Accent: {
        std::string body = node(n.kids[0]);
        char32_t mark = accent_mark(n.text);
        return mark ? marked(body, mark) : body;
      }
      case K::Font: {
        std::string body = node(n.kids[0]);
        if (n.text != "mathbb") return body;
        std::string out;
        for (std::size_t k = 0; k < body.size();) {
          char32_t cp = next_cp(body, k);
          if (cp != kBadUtf8) append_utf8(out, blackboard(cp));
        }
        return out;
      }
      case K::Space: return " ";
      case K::Env: return env(n);
      case K::Raw: return n.text;
      case K::Hole: return "□";
      case K::Box: return node(n.kids[0]);
      case K::Phantom: return "";
      case K::Not: return marked(node(n.kids[0]), 0x0338);
      case K::Underbrace: return node(n.kids[0]);
      case K::Style: return "";
      case K::Tag: return " (" + n.text + ")";
    }
    return "";
  }

 private:
  std::string row(const Node& n) {
    std::string out;
    for (std::size_t k = 0; k < n.kids.size(); ++k) {
      const Node& kid = t_.nodes[n.kids[k]];
      // The frown needs something after it to be read as an arc; as the last kid it is written as
      // an ordinary symbol.
      if (kid.kind == K::Sym && kid.cp == 0x2322 && k + 1 < n.kids.size()) {
        // An arc: the frown over the points that follow.
        out += "cung ";
        continue;
      }
      std::string piece = node(n.kids[k]);
      // The tests for empty strings must come first: needs_space() reads piece[0], out.back() and
      // the kid before k, and a non-empty out means that k is at least 1.
      if (!out.empty() && !piece.empty() && needs_space(n, k, out, piece)) out += ' ';
      out += piece;
    }
    return out;
  }

  // A function name, or a script, is kept apart from a letter or digit after it.
  bool needs_space(const Node& n, std::size_t k, const std::string& out, const std::string& piece) const {
    const Node& prev = t_.nodes[n.kids[k - 1]];
    // Bytes from 0x80 up count as letters, so a Greek letter after "sin" gets its space too.
    auto word = [](unsigned char c) {
      return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    if (!word(static_cast<unsigned char>(piece[0]))) return false;
    // Gives "sin x" and "sin^2 x". After other scripts the last character written matters: "x^2 y"
    // needs the space, "x^(n+1)y" does not.
    if (prev.kind == K::Func || (prev.kind == K::Scripts && t_.nodes[prev.kids[0]].kind == K::Func)) return true;
    // x^2 y is not x^(2y); a chemical formula is read as one word.
    return n.kind != K::Chem && prev.kind == K::Scripts && word(static_cast<unsigned char>(out.back()));
  }

  std::string env(const Node& n) {
    bool aligned = n.text == "aligned" || n.text == "align" || n.text == "align*" || n.text == "split" ||
                   n.text == "gathered" || n.text == "gather" || n.text == "gather*" || n.text == "cases" ||
                   n.text == "rcases";
    std::string out;
    for (std::size_t r = 0; r < n.kids.size(); ++r) {
      const Node& row = t_.nodes[n.kids[r]];
      if (r > 0) out += "; ";
      for (std::size_t c = 0; c < row.kids.size(); ++c) {
        // Matrix cells are parted by a space, so a 2 by 2 pmatrix reads "(1 2; 3 4)".
        if (c > 0) out += aligned ? (n.text == "cases" ? ", " : "") : " ";
        out += node(row.kids[c]);
      }
    }
    if (n.text == "cases") return "{" + out;
    if (n.text == "pmatrix") return "(" + out + ")";
    if (n.text == "bmatrix") return "[" + out + "]";
    if (n.text == "vmatrix") return "|" + out + "|";
    return out;
  }

  const Tree& t_;
};

// Spaces around relations may double up or lead; one space between words.
std::string tidy(const std::string& s) {
  std::string out;
  for (char c : s) {
    // Runs of spaces inside \text parts shrink here as well, since the whole line passes through.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

std::string text_form(const Tree& tree) {
  // An empty tree has no node for root to name.
  if (tree.nodes.empty()) return "";
  return tidy(Writer(tree).node(tree.root));
}

}  // namespace bm
