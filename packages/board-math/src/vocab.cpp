/*
 * Answers questions about command names from constant tables: which code point and class a symbol
 * has, what kind of command a name is, how wide a space is. Names are given without their
 * backslash and compared exactly, case included, so Delta and delta are different entries. The
 * lookups are linear scans that keep no state, and a pointer they return stays valid for the whole
 * run. Delimiters have no table of their own: they are worked out from the symbol table and its
 * classes, so a change of class there also changes what may follow \left or \right. The listing of
 * commands without an argument is built from the same tables and grows with them.
 */
#include "vocab.hpp"

#include "tree.hpp"

namespace bm {

namespace {

// The first match wins, so a name belongs here once, while several names may share a code point:
// le and leq both give 0x2264. The class matters beyond drawing, since C_OPEN and C_CLOSE also
// make a name a delimiter. Greek follows TeX's shapes, not Unicode's names: phi is 0x3D5 and
// varphi 0x3C6, epsilon is 0x3F5 and varepsilon 0x3B5.
constexpr SymbolInfo kSymbols[] = {
    // Greek, lower case
    {"alpha", 0x3B1, C_ORD}, {"beta", 0x3B2, C_ORD}, {"gamma", 0x3B3, C_ORD}, {"delta", 0x3B4, C_ORD},
    {"epsilon", 0x3F5, C_ORD}, {"varepsilon", 0x3B5, C_ORD}, {"zeta", 0x3B6, C_ORD}, {"eta", 0x3B7, C_ORD},
    {"theta", 0x3B8, C_ORD}, {"vartheta", 0x3D1, C_ORD}, {"iota", 0x3B9, C_ORD}, {"kappa", 0x3BA, C_ORD},
    {"lambda", 0x3BB, C_ORD}, {"mu", 0x3BC, C_ORD}, {"nu", 0x3BD, C_ORD}, {"xi", 0x3BE, C_ORD},
    {"omicron", 0x3BF, C_ORD}, {"pi", 0x3C0, C_ORD}, {"varpi", 0x3D6, C_ORD}, {"rho", 0x3C1, C_ORD},
    {"varrho", 0x3F1, C_ORD}, {"sigma", 0x3C3, C_ORD}, {"varsigma", 0x3C2, C_ORD}, {"tau", 0x3C4, C_ORD},
    {"upsilon", 0x3C5, C_ORD}, {"phi", 0x3D5, C_ORD}, {"varphi", 0x3C6, C_ORD}, {"chi", 0x3C7, C_ORD},
    {"psi", 0x3C8, C_ORD}, {"omega", 0x3C9, C_ORD},
    // Greek, capitals
    {"Gamma", 0x393, C_ORD}, {"Delta", 0x394, C_ORD}, {"Theta", 0x398, C_ORD}, {"Lambda", 0x39B, C_ORD},
    {"Xi", 0x39E, C_ORD}, {"Pi", 0x3A0, C_ORD}, {"Sigma", 0x3A3, C_ORD}, {"Upsilon", 0x3A5, C_ORD},
    {"Phi", 0x3A6, C_ORD}, {"Psi", 0x3A8, C_ORD}, {"Omega", 0x3A9, C_ORD},
    // Sets and logic
    {"in", 0x2208, C_REL}, {"notin", 0x2209, C_REL}, {"ni", 0x220B, C_REL}, {"subset", 0x2282, C_REL},
    {"subseteq", 0x2286, C_REL}, {"supset", 0x2283, C_REL}, {"supseteq", 0x2287, C_REL},
    {"cup", 0x222A, C_BIN}, {"cap", 0x2229, C_BIN}, {"setminus", 0x2216, C_BIN},
    {"emptyset", 0x2205, C_ORD}, {"varnothing", 0x2205, C_ORD}, {"forall", 0x2200, C_ORD},
    {"exists", 0x2203, C_ORD}, {"nexists", 0x2204, C_ORD}, {"neg", 0xAC, C_ORD}, {"lnot", 0xAC, C_ORD},
    {"land", 0x2227, C_BIN}, {"wedge", 0x2227, C_BIN}, {"lor", 0x2228, C_BIN}, {"vee", 0x2228, C_BIN},
    {"oplus", 0x2295, C_BIN}, {"otimes", 0x2297, C_BIN}, {"odot", 0x2299, C_BIN},
    // Operators
    {"pm", 0xB1, C_BIN}, {"mp", 0x2213, C_BIN}, {"times", 0xD7, C_BIN}, {"cdot", 0x22C5, C_BIN},
    {"div", 0xF7, C_BIN}, {"ast", 0x2217, C_BIN}, {"star", 0x22C6, C_BIN}, {"bullet", 0x2219, C_BIN},
    {"circ", 0x2218, C_BIN},
    // Relations
    {"le", 0x2264, C_REL}, {"leq", 0x2264, C_REL}, {"ge", 0x2265, C_REL}, {"geq", 0x2265, C_REL},
    {"leqslant", 0x2A7D, C_REL}, {"geqslant", 0x2A7E, C_REL}, {"ne", 0x2260, C_REL}, {"neq", 0x2260, C_REL},
    {"approx", 0x2248, C_REL}, {"equiv", 0x2261, C_REL}, {"sim", 0x223C, C_REL}, {"simeq", 0x2243, C_REL},
    {"cong", 0x2245, C_REL}, {"propto", 0x221D, C_REL}, {"mid", 0x2223, C_REL}, {"nmid", 0x2224, C_REL},
    {"parallel", 0x2225, C_REL}, {"perp", 0x22A5, C_REL}, {"lt", '<', C_REL}, {"gt", '>', C_REL},
    {"ll", 0x226A, C_REL}, {"gg", 0x226B, C_REL},
    // Arrows
    {"to", 0x2192, C_REL}, {"rightarrow", 0x2192, C_REL}, {"leftarrow", 0x2190, C_REL}, {"gets", 0x2190, C_REL},
    {"leftrightarrow", 0x2194, C_REL}, {"Rightarrow", 0x21D2, C_REL}, {"Leftarrow", 0x21D0, C_REL},
    {"Leftrightarrow", 0x21D4, C_REL}, {"iff", 0x27FA, C_REL}, {"implies", 0x27F9, C_REL},
    {"impliedby", 0x27F8, C_REL}, {"mapsto", 0x21A6, C_REL}, {"uparrow", 0x2191, C_REL},
    {"downarrow", 0x2193, C_REL}, {"updownarrow", 0x2195, C_REL}, {"Uparrow", 0x21D1, C_REL},
    {"Downarrow", 0x21D3, C_REL}, {"nearrow", 0x2197, C_REL}, {"searrow", 0x2198, C_REL},
    {"nwarrow", 0x2196, C_REL}, {"swarrow", 0x2199, C_REL}, {"rightleftharpoons", 0x21CC, C_REL},
    {"leftrightharpoons", 0x21CB, C_REL}, {"Longrightarrow", 0x27F9, C_REL}, {"Longleftarrow", 0x27F8, C_REL},
    {"Longleftrightarrow", 0x27FA, C_REL}, {"longrightarrow", 0x27F6, C_REL}, {"longleftarrow", 0x27F5, C_REL},
    {"longleftrightarrow", 0x27F7, C_REL}, {"hookrightarrow", 0x21AA, C_REL}, {"rightharpoonup", 0x21C0, C_REL},
    // Other symbols
    {"infty", 0x221E, C_ORD}, {"nabla", 0x2207, C_ORD}, {"partial", 0x2202, C_ORD}, {"prime", 0x2032, C_ORD},
    {"degree", 0xB0, C_ORD}, {"circledcirc", 0x229A, C_ORD}, {"frown", 0x2322, C_ORD},
    {"vartriangle", 0x25B3, C_ORD}, {"triangle", 0x25B3, C_ORD}, {"angle", 0x2220, C_ORD},
    {"measuredangle", 0x2221, C_ORD}, {"hbar", 0x210F, C_ORD}, {"ell", 0x2113, C_ORD}, {"aleph", 0x2135, C_ORD},
    {"Re", 0x211C, C_ORD}, {"Im", 0x2111, C_ORD}, {"because", 0x2235, C_REL}, {"therefore", 0x2234, C_REL},
    {"cdots", 0x22EF, C_ORD}, {"ldots", 0x2026, C_ORD}, {"dots", 0x2026, C_ORD}, {"vdots", 0x22EE, C_ORD},
    {"ddots", 0x22F1, C_ORD}, {"Box", 0x25A1, C_ORD}, {"checkmark", 0x2713, C_ORD}, {"male", 0x2642, C_ORD},
    {"female", 0x2640, C_ORD}, {"percent", '%', C_ORD}, {"backslash", '\\', C_ORD},
    // Delimiters by name
    {"langle", 0x27E8, C_OPEN}, {"rangle", 0x27E9, C_CLOSE}, {"lbrace", '{', C_OPEN}, {"rbrace", '}', C_CLOSE},
    {"lfloor", 0x230A, C_OPEN}, {"rfloor", 0x230B, C_CLOSE}, {"lceil", 0x2308, C_OPEN}, {"rceil", 0x2309, C_CLOSE},
    {"vert", '|', C_ORD}, {"Vert", 0x2016, C_ORD}, {"lvert", '|', C_OPEN}, {"rvert", '|', C_CLOSE},
    {"lVert", 0x2016, C_OPEN}, {"rVert", 0x2016, C_CLOSE},
};

// Kept apart from kSymbols, so find_symbol("sum") gives nullptr and a caller that wants either
// kind has to ask both lookups.
constexpr SymbolInfo kLargeOps[] = {
    {"int", 0x222B, C_ORD},     {"iint", 0x222C, C_ORD},    {"iiint", 0x222D, C_ORD},     {"oint", 0x222E, C_ORD},
    {"sum", 0x2211, C_ORD},     {"prod", 0x220F, C_ORD},    {"coprod", 0x2210, C_ORD},    {"bigcup", 0x22C3, C_ORD},
    {"bigcap", 0x22C2, C_ORD},  {"bigoplus", 0x2A01, C_ORD}, {"bigvee", 0x22C1, C_ORD},   {"bigwedge", 0x22C0, C_ORD},
};

// Names only, with no code point, so a function can be recognized here but its letters have to
// come from the name itself.
constexpr std::string_view kFunctions[] = {
    "sin", "cos", "tan", "cot", "sec", "csc", "arcsin", "arccos", "arctan", "arccot", "sinh", "cosh", "tanh", "coth",
    "log", "ln", "lg", "exp", "lim", "limsup", "liminf", "max", "min", "sup", "inf", "gcd", "mod", "bmod", "det",
    "dim", "ker", "deg", "arg", "hom", "Pr",
};

constexpr std::string_view kAccents[] = {
    "vec", "overrightarrow", "overleftarrow", "overleftrightarrow", "overline", "underline", "widehat", "hat",
    "dot", "ddot", "tilde", "widetilde", "bar", "check", "breve", "acute", "grave",
};

constexpr std::string_view kMathFonts[] = {
    "mathrm", "mathbf", "mathit", "mathbb", "mathcal", "boldsymbol", "bm", "mathsf", "mathtt", "mathfrak", "mathscr",
};

constexpr std::string_view kTextCommands[] = {"text", "textbf", "textit", "textrm", "mbox", "textsf", "texttt", "textnormal"};

// The star is part of the name: align and align* are separate entries, and a starred form that is
// not listed is unknown.
constexpr std::string_view kEnvs[] = {
    "cases", "aligned", "gathered", "align", "align*", "gather", "gather*", "split", "array", "matrix",
    "pmatrix", "bmatrix", "Bmatrix", "vmatrix", "Vmatrix", "smallmatrix", "rcases",
};

constexpr std::string_view kDropped[] = {"nolimits", "limits", "nonumber", "notag"};

constexpr std::string_view kStyles[] = {"textstyle", "displaystyle", "scriptstyle", "scriptscriptstyle"};

// A set of single characters, searched one at a time, not a word. The listing of commands below
// also cuts it into one-character views.
constexpr std::string_view kEscaped = "{}#%&_$|";

struct Space {
  std::string_view name;
  int width;
};

// Widths are whole eighteenths of an em, so quad at 18 is one em and qquad at 36 is two. The width
// of \! is negative: it pulls what follows back by 3, which is why width is a signed int.
constexpr Space kSpaces[] = {
    {",", 3}, {":", 4}, {">", 4}, {";", 5}, {"!", -3}, {" ", 6}, {"quad", 18}, {"qquad", 36},
    {"thinspace", 3}, {"medspace", 4}, {"thickspace", 5}, {"enspace", 9},
};

// The array goes by reference so that its length N is deduced; a new entry in a table needs no
// count changed elsewhere.
template <typename T, std::size_t N>
bool contains(const T (&list)[N], std::string_view name) {
  for (const auto& s : list)
    if (s == name) return true;
  return false;
}

}  // namespace

// nullptr for an unknown name, so the result needs a test before use.
const SymbolInfo* find_symbol(std::string_view name) {
  for (const SymbolInfo& s : kSymbols)
    if (s.name == name) return &s;
  return nullptr;
}

const SymbolInfo* find_large_op(std::string_view name) {
  for (const SymbolInfo& s : kLargeOps)
    if (s.name == name) return &s;
  return nullptr;
}

char32_t find_delimiter(std::string_view t) {
  if (t.size() == 1) {
    switch (t[0]) {
      case '(': case ')': case '[': case ']': case '|': case '/': case '<': case '>':
        return static_cast<char32_t>(t[0]);
      case '.':
        return '.';
      default:
        return 0;  // a bare brace is a group, not a delimiter
    }
  }
  // These three keep their backslash, which tells \{ the delimiter from { the group. Without it, |
  // alone is the single bar and \| the double one, 0x2016.
  if (t == "\\|") return 0x2016;
  if (t == "\\{") return '{';
  if (t == "\\}") return '}';
  // Listed by name because their class in kSymbols is C_REL, or C_ORD for backslash, so the class
  // test below would turn them down. The result is dereferenced without a null test: each of the
  // five must stay in kSymbols.
  if (t == "uparrow" || t == "downarrow" || t == "Uparrow" || t == "Downarrow" || t == "backslash") return find_symbol(t)->cp;
  const SymbolInfo* s = find_symbol(t);
  // vert and Vert are C_ORD because they do not say which side they stand on, so they are let in
  // by name. lvert and rvert pass by their class.
  if (s != nullptr && (s->cls == C_OPEN || s->cls == C_CLOSE || t == "vert" || t == "Vert")) return s->cp;
  return 0;
}

bool is_function(std::string_view name) { return contains(kFunctions, name); }
bool is_accent(std::string_view name) { return contains(kAccents, name); }
bool is_math_font(std::string_view name) { return contains(kMathFonts, name); }
bool is_text_command(std::string_view name) { return contains(kTextCommands, name); }
bool is_known_env(std::string_view name) { return contains(kEnvs, name); }
bool is_dropped_command(std::string_view name) { return contains(kDropped, name); }
bool is_style_command(std::string_view name) { return contains(kStyles, name); }
bool is_escaped_char(char c) { return kEscaped.find(c) != std::string_view::npos; }

// The views point into the constant tables, so they outlive the returned vector. A new table of
// commands that take no argument has to be added here by hand. Fonts, accents, text commands and
// environments are left out because something follows them.
std::vector<std::string_view> commands_without_argument() {
  std::vector<std::string_view> out;
  for (const SymbolInfo& s : kSymbols) out.push_back(s.name);
  for (const SymbolInfo& s : kLargeOps) out.push_back(s.name);
  for (std::string_view f : kFunctions) out.push_back(f);
  for (const Space& s : kSpaces) out.push_back(s.name);
  for (std::string_view s : kStyles) out.push_back(s);
  for (std::string_view d : kDropped) out.push_back(d);
  for (std::size_t i = 0; i < kEscaped.size(); ++i) out.push_back(kEscaped.substr(i, 1));
  // In none of the tables above, so it is added on its own.
  out.push_back("square");
  return out;
}

int big_size(std::string_view n) {
  std::string_view base = n;
  // A side letter is cut only when what is left is one of the four sizes: Biggr becomes Bigg and
  // gives 4, bigm becomes big and gives 1. Any other name keeps its last letter and falls through
  // to 0.
  if (base.size() > 1 && (base.back() == 'l' || base.back() == 'r' || base.back() == 'm')) {
    std::string_view cut = base.substr(0, base.size() - 1);
    if (cut == "big" || cut == "Big" || cut == "bigg" || cut == "Bigg") base = cut;
  }
  if (base == "big") return 1;
  if (base == "Big") return 2;
  if (base == "bigg") return 3;
  if (base == "Bigg") return 4;
  return 0;
}

bool space_width(std::string_view name, int& width) {
  for (const Space& s : kSpaces)
    if (s.name == name) {
      width = s.width;
      return true;
    }
  // width is left as it was, so the caller must look at the result before using it.
  return false;
}

// Unicode had these seven capitals before it added the full double-struck alphabet, and left their
// places in the later block unassigned. They must be handled first: the formula below would turn C
// into 0x1D538 + 2 = 0x1D53A, which is no character.
char32_t blackboard(char32_t c) {
  switch (c) {
    case 'C': return 0x2102;
    case 'H': return 0x210D;
    case 'N': return 0x2115;
    case 'P': return 0x2119;
    case 'Q': return 0x211A;
    case 'R': return 0x211D;
    case 'Z': return 0x2124;
    default:
      // The rest of each run is contiguous: B gives 0x1D539, b gives 0x1D553 and the digit 3 gives
      // 0x1D7DB.
      if (c >= 'A' && c <= 'Z') return 0x1D538 + (c - 'A');
      if (c >= 'a' && c <= 'z') return 0x1D552 + (c - 'a');
      if (c >= '0' && c <= '9') return 0x1D7D8 + (c - '0');
      return c;
  }
}

}  // namespace bm
