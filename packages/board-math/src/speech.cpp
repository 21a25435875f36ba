/*
 * Turns a formula tree into a sentence in Vietnamese or English. Speaker walks the tree
 * recursively from the root: node() picks the wording by node kind, and row() handles what depends
 * on neighbours, such as brackets, intervals, absolute value bars and operators that take the next
 * item. Wording comes from one of two phrase tables chosen by language, and from spoken_symbol for
 * single characters. The pieces are joined with generous spaces, and tidy() cleans these up at the
 * end in speech_of.
 */
#include "speech.hpp"

#include <string_view>
#include <vector>

#include "speech_words.hpp"
#include "utf8.hpp"
#include "vocab.hpp"

namespace bm {

namespace {

// One space between words and none before a comma.
std::string tidy(const std::string& s) {
  // At most one space is ever at the end of `out`, so a single pop_back is enough before a comma
  // or semicolon. This lets the callers put spaces around each piece without checking its
  // neighbours.
  std::string out;
  for (char c : s) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    if ((c == ',' || c == ';') && !out.empty() && out.back() == ' ') out.pop_back();
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}


// The tables below fill these fields by position, so a new field needs an entry at the same place
// in both. The spaces at the ends of the phrases matter: they separate a phrase from the text
// joined to it, and symbol() cuts exactly one byte off the bracket phrases.
struct Phrases {
  std::string_view frac, frac_den, pow, pow_end, sub, sqrt, root, root_of, abs, abs_end, paren, paren_end, bracket,
      bracket_end, log, log_of, comb, comb_of, perm, perm_of, limit, from, to, vector, angle, set, bar, underline,
      decimal, prime, hole, integral, sum, product, comma, open_iv, half_iv, closed_iv;
};

constexpr Phrases kVi = {"phân số, tử ", ", mẫu ", " mũ ", ", hết mũ", " chỉ số ", "căn bậc hai của ", "căn bậc ",
                         " của ", "giá trị tuyệt đối của ", ", hết giá trị tuyệt đối", "mở ngoặc ", " đóng ngoặc",
                         "mở ngoặc vuông ", " đóng ngoặc vuông", "lôgarit cơ số ", " của ", "tổ hợp chập ", " của ",
                         "chỉnh hợp chập ", " của ", "giới hạn khi ", " từ ", " đến ", "vectơ ", "góc ",
                         "tập hợp gồm ", " gạch trên", " gạch dưới", " phẩy ", " phẩy", "ô trống", "tích phân", "tổng",
                         "tích", " phẩy ", "khoảng", "nửa khoảng", "đoạn"};
// English names n before k in a combination and k first in a permutation, so combination() and
// scripts() read only comb_of and perm_of here, not comb or perm.
constexpr Phrases kEn = {"fraction, ", " over ", " to the ", ", end power", " sub ", "square root of ", "root ", " of ",
                         "absolute value of ", ", end absolute value", "open paren ", " close paren", "open bracket ",
                         " close bracket", "log base ", " of ", "", " choose ", "", "-permutations of ", "limit as ",
                         " from ", " to ", "vector ", "angle ", "the set of ", " bar", " underlined", " point ",
                         " prime", "blank", "the integral", "the sum", "the product", " comma ", "the open interval",
                         "the half-open interval", "the closed interval"};

// Holds references to the tree and to a phrase table, so the tree must outlive it. Any language
// other than LANG_EN is read in Vietnamese.
class Speaker {
 public:
  Speaker(const Tree& t, std::uint8_t lang) : t_(t), en_(lang == LANG_EN), p_(en_ ? kEn : kVi) {}

  // Reads the node at index i and, through recursion, those below it. The result may have extra
  // spaces at its ends or inside; callers that need it clean pass it through tidy().
  std::string node(std::uint32_t i) {
    const Node& n = t_.nodes[i];
    switch (n.kind) {
      case K::Row:
      case K::Chem: return row(n);
      case K::Sym: return symbol(n.cp);
      case K::Text:
      case K::Func:
      case K::Raw: return n.text;
      case K::Frac: return std::string(p_.frac) + node(n.kids[0]) + std::string(p_.frac_den) + node(n.kids[1]);
      // The upper entry n is the first kid and the lower entry k the second, while combination()
      // takes k first.
      case K::Binom: return combination(node(n.kids[1]), node(n.kids[0]));
      case K::Sqrt:
        // The second kid, when there is one, is the index of the root, and it is read before the
        // radicand.
        if (n.kids.size() < 2) return std::string(p_.sqrt) + node(n.kids[0]);
        return std::string(p_.root) + node(n.kids[1]) + std::string(p_.root_of) + node(n.kids[0]);
      // There is no following item here, so a log or limit reached this way is read without its
      // operand. row() passes the next item where it can.
      case K::Scripts: return scripts(n, "");
      case K::Fence: return fenced(n.cp, n.aux, node(n.kids[0]), &t_.nodes[n.kids[0]]);
      case K::Big: return symbol(n.cp);
      case K::LargeOp: return op_word(n.cp);
      case K::Accent: {
        std::string body = node(n.kids[0]);
        std::string_view a = n.text;
        if (a == "vec" || a == "overrightarrow") return std::string(p_.vector) + body;
        if (a == "widehat" || a == "hat") return std::string(p_.angle) + body;
        if (a == "overline" || a == "bar") return body + std::string(p_.bar);
        if (a == "underline") return body + std::string(p_.underline);
        // An accent without a phrase of its own is left out and only the body is read.
        return body;
      }
      case K::Font: {
        if (n.text != "mathbb") return node(n.kids[0]);
        // ℝ, ℕ and the others are read by name.
        const Node& body = t_.nodes[n.kids[0]];
        std::string out;
        // Treats a lone symbol as a row of one. The conditional yields a temporary vector, which
        // the range-for keeps alive for the whole loop.
        for (std::uint32_t k : body.kind == K::Row ? body.kids : std::vector<std::uint32_t>{n.kids[0]})
          out += t_.nodes[k].kind == K::Sym ? symbol(blackboard(t_.nodes[k].cp)) : node(k);
        return out;
      }
      case K::Box:
      case K::Underbrace:
      case K::Not: return node(n.kids[0]);
      case K::Env: {
        std::string out;
        // The kids are rows whose own kids are the cells. Rows are separated by a semicolon, cells
        // just by a space.
        for (std::size_t r = 0; r < n.kids.size(); ++r) {
          if (r > 0) out += "; ";
          for (std::uint32_t cell : t_.nodes[n.kids[r]].kids) out += " " + node(cell);
        }
        return out;
      }
      case K::Hole: return std::string(p_.hole);
      case K::Space:
      case K::Phantom:
      case K::Style: return " ";
      case K::Tag: return " (" + n.text + ")";
    }
    return "";
  }

 private:
  std::string symbol(char32_t cp) {
    // A bracket read alone uses the phrase without its joining space: the last byte of an opening
    // phrase is cut, and the first of a closing one.
    if (cp == '(') return std::string(p_.paren.substr(0, p_.paren.size() - 1));
    if (cp == ')') return std::string(p_.paren_end.substr(1));
    if (cp == '[') return std::string(p_.bracket.substr(0, p_.bracket.size() - 1));
    if (cp == ']') return std::string(p_.bracket_end.substr(1));
    if (cp == ',') return std::string(en_ ? " comma " : " phẩy ");
    // Words get a space on both sides so they do not run into a neighbour. A character without a
    // word, such as a plain letter, is returned as it is.
    if (const SpokenSymbol* s = spoken_symbol(cp)) return " " + std::string(en_ ? s->en : s->vi) + " ";
    std::string out;
    append_utf8(out, cp);
    return out;
  }

  std::string op_word(char32_t cp) {
    if (cp >= 0x222B && cp <= 0x2233) return std::string(p_.integral);
    if (cp == 0x2211) return std::string(p_.sum);
    if (cp == 0x220F) return std::string(p_.product);
    std::string out;
    append_utf8(out, cp);
    return out;
  }

  // The order of the two depends on the language: for k = 2 and n = 5 English gives "5 choose 2"
  // and Vietnamese "tổ hợp chập 2 của 5".
  std::string combination(const std::string& k, const std::string& n) {
    if (en_) return n + std::string(p_.comb_of) + k;
    return std::string(p_.comb) + k + std::string(p_.comb_of) + n;
  }

  // (a; b), [a; b], [a; b), ]a; b[ and the like: the two bounds of an interval.
  std::string interval(char32_t l, char32_t r, const std::string& a, const std::string& b) {
    // Only "[" on the left and "]" on the right close a side, so "]a; b[" is open on both sides,
    // and "[a; b)" is half-open.
    bool closed_l = l == '[', closed_r = r == ']';
    std::string_view kind = closed_l && closed_r ? p_.closed_iv : closed_l || closed_r ? p_.half_iv : p_.open_iv;
    return std::string(kind) + std::string(p_.from) + a + std::string(p_.to) + b;
  }

  // The kids [from, to) of a row split at its one top-level ";", or false.
  bool bounds(const std::vector<std::uint32_t>& kids, std::size_t from, std::size_t to, std::string& a, std::string& b) {
    // semi == to means no ";" has been seen yet. A second ";" or an empty side gives false, so
    // "(1; 2; 3)" is not an interval. a and b are written only on success.
    std::size_t semi = to;
    for (std::size_t k = from; k < to; ++k) {
      if (!is_sym(kids[k], ';')) continue;
      if (semi != to) return false;
      semi = k;
    }
    if (semi == to || semi == from || semi + 1 == to) return false;
    a.clear();
    b.clear();
    for (std::size_t k = from; k < semi; ++k) a += " " + node(kids[k]) + " ";
    for (std::size_t k = semi + 1; k < to; ++k) b += " " + node(kids[k]) + " ";
    return true;
  }

  std::string fenced(char32_t l, std::string_view r, const std::string& body, const Node* inner = nullptr) {
    // A closing delimiter that is not exactly one byte gives 0, which matches no bracket and rules
    // out an interval.
    char32_t rc = r.size() == 1 ? static_cast<char32_t>(r[0]) : 0;
    bool iv_l = l == '(' || l == '[' || l == ']', iv_r = rc == ')' || rc == ']' || rc == '[';
    std::string a, b;
    // Tried before the bracket phrases below, which would otherwise read "(a; b)" as a plain pair
    // of parentheses.
    if (inner != nullptr && iv_l && iv_r && bounds(inner->kids, 0, inner->kids.size(), a, b)) return interval(l, rc, a, b);
    if (l == '|' && r == "|") return std::string(p_.abs) + body + std::string(p_.abs_end);
    if (l == '(') return std::string(p_.paren) + body + std::string(p_.paren_end);
    if (l == '[') return std::string(p_.bracket) + body + std::string(p_.bracket_end);
    if (l == '{' && r == "}") return std::string(p_.set) + body;
    return body;
  }

  bool is_sym(std::uint32_t i, char32_t cp) const { return t_.nodes[i].kind == K::Sym && t_.nodes[i].cp == cp; }

  // The kids are the base, the subscript and the superscript, in that order; the HAS_ flags tell
  // which of the scripts to read. `following` is the item after the node, for phrases that need
  // their operand inside them.
  std::string scripts(const Node& n, const std::string& following) {
    const Node& base = t_.nodes[n.kids[0]];
    bool has_sub = (n.sub & HAS_SUB) != 0, has_sup = (n.sub & HAS_SUP) != 0;
    std::string sub = has_sub ? tidy(node(n.kids[1])) : "", sup = has_sup ? tidy(node(n.kids[2])) : "";
    // C or A with both scripts is read as a combination or permutation, with n below and k above:
    // C_5^2 becomes "5 choose 2", and A_5^2 "2-permutations of 5".
    if (base.kind == K::Sym && has_sub && has_sup && (base.cp == 'C' || base.cp == 'A')) {
      if (base.cp == 'C') return combination(sup, sub);
      if (en_) return sup + std::string(p_.perm_of) + sub;
      return std::string(p_.perm) + sup + std::string(p_.perm_of) + sub;
    }
    if (base.kind == K::Func && base.text == "log" && has_sub) return std::string(p_.log) + sub + std::string(p_.log_of) + following;
    if (base.kind == K::Func && base.text == "lim" && has_sub) return std::string(p_.limit) + sub + ", " + following;
    if (base.kind == K::LargeOp) {
      std::string out = op_word(base.cp);
      if (has_sub) out += std::string(p_.from) + sub;
      if (has_sup) out += std::string(p_.to) + sup;
      return out + " " + following;
    }
    std::string out = node(n.kids[0]);
    if (has_sub) out += std::string(p_.sub) + sub;
    if (has_sup) {
      // A superscript made only of prime marks is read as one "prime" for each mark, not as a
      // power.
      bool primes = true;
      for (std::uint32_t k : t_.nodes[n.kids[2]].kids) primes = primes && is_sym(k, 0x2032);
      if (primes) {
        for (std::size_t k = 0; k < t_.nodes[n.kids[2]].kids.size(); ++k) out += std::string(p_.prime);
      } else {
        // The end phrase tells x^{2}+1 apart from x^{2+1} when heard.
        out += std::string(p_.pow) + sup + std::string(p_.pow_end);
      }
    }
    return out + " " + following;
  }

  // The closing bracket that ends a bracket opened at kids[k] (an interval
  // may close with the "wrong" one: [a; b), ]a; b[), or k when there is none.
  std::size_t matching(const std::vector<std::uint32_t>& kids, std::size_t k) const {
    // For "{" the first "}" is the match. For the others the first ")", "]" or "[" is taken, and a
    // "(" or "{" met before it gives up, so the outer bracket of "(f(x))" has no match here.
    char32_t open = t_.nodes[kids[k]].cp;
    for (std::size_t q = k + 1; q < kids.size(); ++q) {
      const Node& m = t_.nodes[kids[q]];
      if (m.kind != K::Sym) continue;
      if (open == '{') {
        if (m.cp == '}') return q;
        continue;
      }
      if (m.cp == ')' || m.cp == ']' || m.cp == '[') return q;
      if (m.cp == '(' || m.cp == '{') return k;
    }
    return k;
  }

  std::string row(const Node& n) {
    std::string out;
    // Bars have no direction, so they simply alternate: the first opens an absolute value and the
    // next closes it.
    bool in_abs = false;
    for (std::size_t k = 0; k < n.kids.size(); ++k) {
      std::uint32_t kid = n.kids[k];
      const Node& kn = t_.nodes[kid];
      // A decimal comma is written {,}.
      if (kn.kind == K::Row && kn.kids.size() == 1 && is_sym(kn.kids[0], ',')) {
        out += std::string(p_.decimal);
        continue;
      }
      if (kn.kind == K::Sym && (kn.cp == '(' || kn.cp == '[' || kn.cp == ']' || kn.cp == '{')) {
        std::size_t close = matching(n.kids, k);
        if (close != k) {
          char32_t l = kn.cp, r = t_.nodes[n.kids[close]].cp;
          std::string a, b;
          if (l == '{') {
            std::string body;
            for (std::size_t q = k + 1; q < close; ++q) body += " " + node(n.kids[q]) + " ";
            out += " " + std::string(p_.set) + body + " ";
            // Moves to the closing bracket, whose content has just been read; the loop's ++k then
            // goes past it.
            k = close;
            continue;
          }
          // A(1; 2) is a point, f(a; b) a call: only a bracket after no name opens an interval.
          const Node* before = k > 0 ? &t_.nodes[n.kids[k - 1]] : nullptr;
          bool named = before != nullptr && (before->kind == K::Func || before->kind == K::Scripts ||
                                             (before->kind == K::Sym && before->font == F_ITALIC));
          // When this fails, k has not moved: the bracket is read as a symbol below and its
          // content by the following turns.
          if (!named && bounds(n.kids, k + 1, close, a, b)) {
            out += " " + interval(l, r, a, b) + " ";
            k = close;
            continue;
          }
        }
      }
      if (kn.kind == K::Sym && (kn.cp == '|' || kn.cp == 0x2223)) {
        out += in_abs ? std::string(p_.abs_end) + " " : " " + std::string(p_.abs);
        in_abs = !in_abs;
        continue;
      }
      if (kn.kind == K::Scripts) {
        const Node& base = t_.nodes[kn.kids[0]];
        bool takes_rest = (base.kind == K::Func && (base.text == "log" || base.text == "lim")) || base.kind == K::LargeOp;
        if (takes_rest && (kn.sub & HAS_SUB) != 0) {
          // The next item is read as part of the phrase, and ++k keeps it from being read twice:
          // \log_2 followed by x gives "log base 2 of x". At the end of the row the operand is
          // left empty.
          std::string next = k + 1 < n.kids.size() ? node(n.kids[++k]) : "";
          out += " " + scripts(kn, next) + " ";
          continue;
        }
      }
      out += " " + node(kid) + " ";
    }
    return out;
  }

  const Tree& t_;
  // Must stay declared before p_: members are initialised in order of declaration, and the
  // constructor picks the table for p_ by en_.
  bool en_;
  const Phrases& p_;
};

}  // namespace

std::string speech_of(const Tree& tree, std::uint8_t lang) {
  // The root index would be out of range in a tree without nodes.
  if (tree.nodes.empty()) return "";
  return tidy(Speaker(tree, lang).node(tree.root));
}

}  // namespace bm
