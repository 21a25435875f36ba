/*
 * Turns typed keys into LaTeX, adding a plain-text reading unless only a preview is wanted.
 * convert_typing() refuses bad or overlong keys, wraps a chemical formula in \ce and hands the
 * rest to Converter, which reads left to right with the cursor i_. Finished pieces go on a list of
 * atoms, so that a later "/", "^" or "°" can take the last one back as its operand; parentheses
 * recurse through group(). A missing operand becomes \square, and join() puts the atoms together.
 * The grade decides how "*", "/" and words are read.
 */
#include "typing.hpp"

#include "parser.hpp"
#include "codes.hpp"
#include "textform.hpp"
#include "utf8.hpp"
#include "validate.hpp"

namespace bm {

namespace {

struct Pair {
  std::string_view from, to;
};

// Longest first, so that "<=>" wins over "<=" and "_|_" over "_".
constexpr Pair kSequences[] = {
    {"<=>", "\\Leftrightarrow "}, {"<->", "\\leftrightarrow "}, {"_|_", "\\perp "}, {"...", "\\ldots "},
    {"<=", "\\le "},              {">=", "\\ge "},              {"!=", "\\ne "},    {"<>", "\\ne "},
    {"=>", "\\Rightarrow "},      {"->", "\\to "},              {"<-", "\\leftarrow "}, {"~=", "\\approx "},
    {"+-", "\\pm "},              {"-+", "\\mp "},              {"//", "\\parallel "},
};

// Compared with a whole run of letters: "in" matches, "inx" stays three variables. The space at
// the end of a command keeps it apart from the next letter, as in "a\in B".
constexpr Pair kWords[] = {
    {"RR", "\\mathbb{R}"},   {"NN", "\\mathbb{N}"},     {"ZZ", "\\mathbb{Z}"},   {"QQ", "\\mathbb{Q}"},
    {"in", "\\in "},         {"notin", "\\notin "},     {"subset", "\\subset "}, {"cup", "\\cup "},
    {"cap", "\\cap "},       {"forall", "\\forall "},   {"infty", "\\infty "},   {"vocuc", "\\infty "},
    {"vocung", "\\infty "},  {"emptyset", "\\emptyset "}, {"rong", "\\emptyset "}, {"tamgiac", "\\triangle "},
    {"UCLN", "\\operatorname{ƯCLN}"}, {"ƯCLN", "\\operatorname{ƯCLN}"}, {"BCNN", "\\operatorname{BCNN}"},
    {"pH", "\\operatorname{pH}"},
};

// Operator names only before a parenthesis: elsewhere they are letters.
constexpr Pair kDivisorNames[] = {{"UC", "\\operatorname{ƯC}"}, {"ƯC", "\\operatorname{ƯC}"}, {"BC", "\\operatorname{BC}"},
                                  {"Ư", "\\operatorname{Ư}"},   {"B", "\\operatorname{B}"}};

// Matched at the start of a run, unlike kWords, so "sinx" is \sin followed by x.
constexpr std::string_view kFunctions[] = {"arcsin", "arccos", "arctan", "arccot", "sin", "cos", "tan", "cot",
                                           "log",    "exp",    "max",    "min",    "ln",  "lg"};

constexpr Pair kSymbols[] = {
    {"≤", "\\le "},     {"≥", "\\ge "},   {"≠", "\\ne "},     {"±", "\\pm "},   {"∓", "\\mp "},    {"×", "\\times "},
    {"÷", "\\div "},    {"·", "\\cdot "}, {"−", "-"},         {"∞", "\\infty "}, {"π", "\\pi "},   {"α", "\\alpha "},
    {"β", "\\beta "},   {"Δ", "\\Delta "}, {"≈", "\\approx "}, {"⇒", "\\Rightarrow "}, {"⇔", "\\Leftrightarrow "},
    {"→", "\\to "},     {"∈", "\\in "},   {"∉", "\\notin "},  {"⊂", "\\subset "}, {"∪", "\\cup "},  {"∩", "\\cap "},
    {"∅", "\\emptyset "}, {"%", "\\%"},   {"°", "^{\\circ}"},
};

constexpr Pair kSuperscripts[] = {{"⁰", "0"}, {"¹", "1"}, {"²", "2"}, {"³", "3"}, {"⁴", "4"}, {"⁵", "5"},
                                  {"⁶", "6"}, {"⁷", "7"}, {"⁸", "8"}, {"⁹", "9"}, {"ⁿ", "n"}};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// i may equal the size, where substr gives an empty view and nothing matches; beyond the size
// substr throws.
bool starts(std::string_view s, std::size_t i, std::string_view p) { return s.substr(i, p.size()) == p; }

// Letters of a word: ASCII letters and Ư (the Vietnamese divisor names).
std::size_t letter_len(std::string_view s, std::size_t i) {
  // The result is a length in bytes, 0 for no letter; Ư and ư take two bytes in UTF-8.
  if (i < s.size() && is_ascii_letter(s[i])) return 1;
  if (starts(s, i, "Ư") || starts(s, i, "ư")) return 2;
  return 0;
}

// An operand: what a fraction, a script or a root takes.
struct Atom {
  std::string latex;
  std::string inner;  // a parenthesised group without its parentheses
  // False for operators and relations, which a following fraction bar or script must not take.
  bool operand = true;
  char script = 0;  // the script it ends with, if any
};

class Converter {
 public:
  Converter(std::string_view keys, std::uint32_t grade) : s_(keys), grade_(grade) {}

  std::string run() {
    std::vector<Atom> atoms = sequence(false);
    return join(atoms);
  }

 private:
  std::string_view s_;
  std::uint32_t grade_;
  std::size_t i_ = 0;
  // A count and not a flag, because names nest: in "max(1,min(2,3),4)" the comma before the 4 must
  // still separate after min is done.
  int lists_ = 0;  // inside the parentheses of a name: commas separate

  // Grade 0 is not primary: it is read like grade 6 and up.
  bool primary() const { return grade_ >= 1 && grade_ <= 5; }

  static std::string join(const std::vector<Atom>& atoms) {
    std::string out;
    for (const Atom& a : atoms) out += a.latex;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }

  void skip_spaces() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
  }

  // What follows a fraction bar, a script or a root word.
  Atom operand() {
    skip_spaces();
    // Keys that stop after the bar still give a whole fraction: "x/" becomes "\frac{x}{\square}".
    if (i_ >= s_.size()) return {"\\square", "\\square"};
    char c = s_[i_];
    if (c == '(') {
      Atom g = group();
      return g;
    }
    // A number is taken whole, with its minus sign: "x^-10" gives "x^{-10}".
    if (is_digit(c) || c == '-') {
      std::size_t j = i_ + (c == '-' ? 1 : 0);
      if (j >= s_.size() || !is_digit(s_[j])) return {"\\square", "\\square"};
      Atom n = number(j);
      if (c == '-') n.latex = "-" + n.latex, n.inner = n.latex;
      return n;
    }
    // Only one letter is taken: "1/ab" gives "\frac{1}{a}b".
    if (std::size_t n = letter_len(s_, i_)) {
      std::string one(s_.substr(i_, n));
      i_ += n;
      return {one, one};
    }
    // Nothing is consumed here, so sequence() reads the character next: "x/+1" gives
    // "\frac{x}{\square}+1".
    return {"\\square", "\\square"};
  }

  Atom number(std::size_t from) {
    std::string out;
    std::size_t j = from;
    auto decimal_mark = [&](std::size_t k) {
      // A mark counts as decimal only between two digits and outside a name's parentheses: "3,5"
      // becomes "3{,}5", where the braces stop LaTeX from adding a space after the comma, but
      // "max(3,5)" keeps two arguments.
      return lists_ == 0 && (s_[k] == ',' || s_[k] == '.') && k + 1 < s_.size() && is_digit(s_[k + 1]) && k > from;
    };
    while (j < s_.size() && (is_digit(s_[j]) || decimal_mark(j))) {
      out += s_[j] == ',' ? std::string("{,}") : std::string(1, s_[j]);
      ++j;
    }
    i_ = j;
    return {out, out};
  }

  Atom group() {
    ++i_;  // (
    std::vector<Atom> inner = sequence(true);
    std::string in = join(inner);
    // A parenthesis still open at the end of the keys is closed in the output: "(a+b" gives
    // "(a+b)".
    if (i_ < s_.size() && s_[i_] == ')') ++i_;
    return {"(" + in + ")", in};
  }

  // The braces already group, so a group loses its parentheses: "(x+1)/2" gives "\frac{x+1}{2}".
  // An atom without inner, such as a finished fraction, goes in as its latex.
  static std::string braced(const Atom& a) { return "{" + (a.inner.empty() ? a.latex : a.inner) + "}"; }

  std::vector<Atom> sequence(bool in_group) {
    std::vector<Atom> out;
    while (i_ < s_.size()) {
      char c = s_[i_];
      // The ")" is left for group() to step over; at the top level a stray one is written as it
      // is.
      if (in_group && c == ')') break;
      if (c == ' ') {
        ++i_;
        continue;
      }
      if (c == '(') {
        out.push_back(group());
        continue;
      }
      // Must come before the tests for "/" and "_", or "//" and "_|_" would be split.
      if (const Pair* p = match(kSequences)) {
        out.push_back({std::string(p->to), "", false});
        continue;
      }
      if (c == '/') {
        ++i_;
        Atom num = take_operand(out);
        // Grades 1 and 2 see a division, not a fraction: "6/2" gives "6:2".
        if (primary() && grade_ <= 2) {
          out.push_back(num);
          out.push_back({":", "", false});
          continue;
        }
        Atom den = operand();
        // The fraction is an operand in turn, so "a/b/c" nests to the left:
        // "\frac{\frac{a}{b}}{c}".
        out.push_back({"\\frac" + braced(num) + braced(den), ""});
        continue;
      }
      // "^2" alone gives "^{2}" with no base, but just inside a parenthesis there is nothing
      // earlier to attach to, so "(^2)" gets a \square.
      if (c == '^' || c == '_') {
        ++i_;
        // Keys that begin with a script attach it to what stands before
        // them in the formula.
        Atom base = out.empty() && !in_group ? Atom{"", ""} : take_operand(out);
        // A second script of the same kind scripts the whole: {x^{2}}^{3}.
        if (base.script == c) base.latex = "{" + base.latex + "}";
        Atom script = operand();
        // The kind of script is kept for the next one: "x_1^2" needs no extra braces, because the
        // kinds differ.
        out.push_back({base.latex + std::string(1, c) + braced(script), "", true, c});
        continue;
      }
      if (c == '*') {
        ++i_;
        out.push_back({primary() ? "\\times " : "\\cdot ", "", false});
        continue;
      }
      if (is_digit(c)) {
        out.push_back(number(i_));
        // "3x4" at the primary grades is a times sign.
        if (primary() && i_ + 1 < s_.size() && s_[i_] == 'x' && is_digit(s_[i_ + 1])) {
          ++i_;
          out.push_back({"\\times ", "", false});
        }
        continue;
      }
      // Neighbouring superscript characters form one exponent: "x²³" gives "x^{23}".
      if (const Pair* p = match(kSuperscripts)) {
        Atom base = take_operand(out);
        if (base.script == '^') base.latex = "{" + base.latex + "}";
        std::string sup(p->to);
        while (const Pair* q = match(kSuperscripts)) sup += q->to;
        out.push_back({base.latex + "^{" + sup + "}", "", true, '^'});
        continue;
      }
      if (starts(s_, i_, "√")) {
        i_ += std::string_view("√").size();
        out.push_back({"\\sqrt" + braced(operand()), ""});
        continue;
      }
      if (const Pair* p = match(kSymbols)) {
        std::string_view to = p->to;
        // The degree sign is written as a superscript and needs a base: "30°" gives "30^{\circ}".
        if (to == "^{\\circ}") {
          Atom base = take_operand(out);
          out.push_back({base.latex + "^{\\circ}", ""});
        } else {
          out.push_back({std::string(to), "", to.back() == ' ' ? false : true});
        }
        continue;
      }
      if (letter_len(s_, i_)) {
        word(out);
        continue;
      }
      // Anything else as it is: digits' signs, "=", "+", brackets, other scripts.
      std::size_t j = i_;
      char32_t cp = next_cp(s_, j);
      std::string ch(s_.substr(i_, j - i_));
      i_ = j;
      // These characters have a meaning of their own in LaTeX, so they are escaped to appear as
      // typed.
      if (ch == "{" || ch == "}") ch = "\\" + ch;
      if (ch == "#" || ch == "&" || ch == "$") ch = "\\" + ch;
      if (ch == "\\") ch = "\\backslash ";
      if (ch == "~") ch = "\\sim ";
      (void)cp;
      out.push_back({ch, "", !(ch == "+" || ch == "-" || ch == "=" || ch == "<" || ch == ">" || ch == ":")});
    }
    return out;
  }

  template <std::size_t N>
  const Pair* match(const Pair (&table)[N]) {
    // The first entry that fits wins, so the order of a table matters. The cursor moves only on a
    // match.
    for (const Pair& p : table) {
      if (starts(s_, i_, p.from)) {
        i_ += p.from.size();
        return &p;
      }
    }
    return nullptr;
  }

  // The operand just before a fraction bar or a script, taken off the list.
  static Atom take_operand(std::vector<Atom>& out) {
    // Only the last atom is taken: "2x/3" gives "2\frac{x}{3}". After an operator there is nothing
    // to take: "a+/2" gives "a+\frac{\square}{2}".
    if (out.empty() || !out.back().operand) return {"\\square", "\\square"};
    Atom a = out.back();
    out.pop_back();
    return a;
  }

  void word(std::vector<Atom>& out) {
    // Kept because a root or function name may be only the start of the run; i_ is then set back
    // to just after the name.
    std::size_t start = i_;
    while (std::size_t n = letter_len(s_, i_)) i_ += n;
    std::string_view w = s_.substr(start, i_ - start);
    bool paren = i_ < s_.size() && s_[i_] == '(';
    // In grades 1 to 5 no names are known, so "in" is i and then n.
    bool words = grade_ == 0 || grade_ >= 6;
    if (words) {
      for (const Pair& p : kWords)
        if (w == p.from) return push_word(out, p.to);
      if (paren)
        for (const Pair& p : kDivisorNames)
          if (w == p.from) return push_word(out, p.to);
      if (w == "deg") {
        Atom base = take_operand(out);
        out.push_back({base.latex + "^{\\circ}", ""});
        return;
      }
      struct Root {
        std::string_view word, open;
      };
      constexpr Root kRoots[] = {{"sqrt", "\\sqrt"}, {"cbrt", "\\sqrt[3]"}, {"root", "\\sqrt[\\square]"}, {"can", "\\sqrt"}};
      for (const Root& r : kRoots) {
        if (w.substr(0, r.word.size()) != r.word) continue;
        // The cursor must be moved before operand() reads from it: "sqrtx+1" gives "\sqrt{x}+1".
        i_ = start + r.word.size();
        out.push_back({std::string(r.open) + braced(operand()), ""});
        return;
      }
      for (std::string_view f : kFunctions) {
        if (w.substr(0, f.size()) != f) continue;
        out.push_back({"\\" + std::string(f) + " ", "", false});
        i_ = start + f.size();
        if (i_ < s_.size() && s_[i_] == '(') args(out);
        return;
      }
    }
    // Letters: each a variable.
    for (std::size_t k = 0; k < w.size();) {
      std::size_t n = letter_len(w, k);
      out.push_back({std::string(w.substr(k, n)), std::string(w.substr(k, n))});
      k += n;
    }
  }

  void push_word(std::vector<Atom>& out, std::string_view to) {
    // A name ending in a brace can carry a script: "RR^2" gives "\mathbb{R}^{2}".
    out.push_back({std::string(to), "", to.back() != ' '});
    if (to.substr(0, 13) != "\\operatorname" || i_ >= s_.size() || s_[i_] != '(') return;
    args(out);
  }

  // The parenthesised arguments of a name, where commas separate.
  void args(std::vector<Atom>& out) {
    ++lists_;
    // lists_ is raised before group() runs, since number() consults it while the arguments are
    // being read.
    out.push_back(group());
    --lists_;
  }
};

// A chemistry formula or equation typed as such: wrapped in \ce whole.
bool looks_chemical(std::string_view k) {
  // Needs a capital followed by a digit or a small letter, as in "H2O" or "NaCl", and no character
  // outside the set below.
  bool formula = false;
  for (std::size_t i = 0; i + 1 < k.size(); ++i)
    if (k[i] >= 'A' && k[i] <= 'Z' && (is_digit(k[i + 1]) || (k[i + 1] >= 'a' && k[i + 1] <= 'z'))) formula = true;
  for (char c : k)
    if (!(is_ascii_letter(c) || is_digit(c) || c == ' ' || c == '+' || c == '-' || c == '>' || c == '<' || c == '=' ||
          c == '(' || c == ')' || c == '^' || c == '[' || c == ']'))
      return false;
  return formula;
}

}  // namespace

bool has_bad_chars(std::string_view s, bool lines) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = next_cp(s, i);
    if (cp == kBadUtf8) return true;
    // With lines set, tabs and line breaks pass before the control test can refuse them.
    if (lines && (cp == '\t' || cp == '\n' || cp == '\r')) continue;
    if (is_control(cp)) return true;
  }
  return false;
}

Typed convert_typing(std::string_view keys, const TypingCtx& ctx, bool preview) {
  Typed t;
  // The length limit also bounds the recursion, as each "(" goes one level deeper.
  if (has_bad_chars(keys, false) || keys.size() > kMaxTypingBytes) {
    t.ok = false;
    return t;
  }
  std::uint32_t grade = ctx.grade > 12 ? 12 : ctx.grade;
  if (ctx.family == FAM_CHEMISTRY && looks_chemical(keys)) {
    std::string_view k = keys;
    while (!k.empty() && k.front() == ' ') k.remove_prefix(1);
    while (!k.empty() && k.back() == ' ') k.remove_suffix(1);
    t.latex = "\\ce{" + std::string(k) + "}";
  } else {
    t.latex = Converter(keys, grade).run();
  }
  if (!preview && !t.latex.empty()) {
    // LaTeX that does not parse is still returned; only the text reading is left out.
    ParseResult p = parse_latex(t.latex);
    if (p.status == ST_OK) t.text = text_form(p.tree);
  }
  return t;
}

std::vector<std::string> typing_chips(std::string_view keys, const TypingCtx& ctx) {
  if (has_bad_chars(keys, false)) return {};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // The first letter found settles it, so there is one chip at most, and none for keys without
    // letters.
    if (letter_len(keys, i)) return {ctx.language == 1 ? "As text" : "Thành chữ"};
  }
  return {};
}

}  // namespace bm
