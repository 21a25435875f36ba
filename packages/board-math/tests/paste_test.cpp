// Paste classification through the op: TeX from HTML annotations and TeX
// delimiters, a word processor's linear form, text kept as written, inside
// a formula, and input that is not text.
#include <gtest/gtest.h>

#include "call.hpp"
#include "codes.hpp"
#include "paste.hpp"

namespace bm {
namespace {

// The status starts at 0xFF and stays so when the call gives no reply, which makes the ST_OK
// checks fail instead of passing on a default.
struct Reply {
  std::uint8_t status = 0xFF;
  std::uint8_t flags = 0;
  std::vector<std::pair<bool, std::string>> runs;
};

// Encodes one PASTE request, calls the op and decodes its reply. Fields carry no names on the
// wire, so the order and width of these writes must match what the op reads; only in_formula, text
// and html vary between cases.
Reply paste(std::string_view text, std::string_view html, bool in_formula = false) {
  auto res = test::call_op(PASTE, [&](bc::Writer& w) {
    w.u32(9);
    w.u8(0);
    w.str("Toán");
    w.u8(0);
    w.u8(in_formula ? 1 : 0);
    w.u8(0);
    w.str(text);
    w.str(html);
  });
  Reply out;
  if (!res) return out;
  bc::Reader r(res->data(), res->size());
  out.status = r.u8();
  // A reply with another status is not read any further, so flags and runs keep their empty
  // defaults.
  if (out.status != ST_OK) return out;
  out.flags = r.u8();
  std::uint32_t n = r.u32();
  for (std::uint32_t k = 0; k < n; ++k) {
    bool math = r.u8() == 1;
    // Each run is a math marker and a string. The text is copied into the Reply because the reply
    // buffer ends with this function.
    out.runs.emplace_back(math, std::string(r.str()));
  }
  // Leftover bytes would mean that the reply layout and this decoder have drifted apart.
  EXPECT_TRUE(r.done());
  return out;
}

// Flag bits that can be combined. Outside a formula, annotated or delimited TeX gives kMath alone,
// undelimited text read as math adds kKeep, and a sentence holding something like x^2 stays text
// with kConvert.
constexpr std::uint8_t kMath = 1, kKeep = 2, kConvert = 4;
using Runs = std::vector<std::pair<bool, std::string>>;

TEST(Paste, Classifies) {
  // The visible mtext and the annotation differ on purpose: the expected run x^{2} < 1 can come
  // only from the annotation, with its &lt; decoded.
  const std::string board_copy =
      R"(<math xmlns="http://www.w3.org/1998/Math/MathML" data-moravine-board="math"><semantics><mrow><mtext>x² &lt; 1</mtext></mrow>)"
      R"(<annotation encoding="application/x-tex">x^{2} &lt; 1</annotation></semantics></math>)";
  struct Case {
    const char* name;
    std::string text, html;
    bool in_formula;
    std::uint8_t flags;
    Runs runs;
  };
  // The control-character row splits its literals because a hex escape swallows following hex
  // digits, so "\x01b" would be one escape. There \xc2\x85 encodes the control U+0085 and goes,
  // while the next row's letters U+0100 and U+0105 merely contain the bytes 0x80 and 0x85 and must
  // stay. Filtering therefore has to work on code points, not bytes.
  const Case cases[] = {
      {"the board's own copy", "x² < 1", board_copy, false, kMath, {{true, "x^{2} < 1"}}},
      {"an annotation among words", "",
       "<p>Giải <math><semantics><annotation encoding=\"application/x-tex\">\\frac{1}{2}</annotation></semantics></math> nhé</p>", false,
       kMath, {{false, "Giải "}, {true, "\\frac{1}{2}"}, {false, " nhé"}}},
      {"TeX in double dollars", "  $$x^2$$ ", "", false, kMath, {{true, "x^2"}}},
      {"TeX in brackets", "\\[\\sqrt{2}\\]", "", false, kMath, {{true, "\\sqrt{2}"}}},
      {"formulas in dollars among words", "Cho $a$ và $b^2$.", "", false, kMath,
       {{false, "Cho "}, {true, "a"}, {false, " và "}, {true, "b^2"}, {false, "."}}},
      {"bare TeX", "\\frac{a}{b}", "", false, kMath | kKeep, {{true, "\\frac{a}{b}"}}},
      {"a linear form", "x^2+2x+1=0", "", false, kMath | kKeep, {{true, "x^{2}+2x+1=0"}}},
      {"a linear root", "√(x+1)", "", false, kMath | kKeep, {{true, "\\sqrt{x+1}"}}},
      {"a sentence stays text", "Hôm nay học bài 5", "", false, 0, {{false, "Hôm nay học bài 5"}}},
      {"a sentence with a formula in it", "Tính x^2 khi x bằng 3", "", false, kConvert, {{false, "Tính x^2 khi x bằng 3"}}},
      {"HTML without TeX is read as its text", "a/b", "<b>a/b</b>", false, kMath | kKeep, {{true, "\\frac{a}{b}"}}},
      {"inside a formula, words too", "x bằng 2", "", true, kMath, {{true, "xbằng2"}}},
      {"inside a formula, TeX as it is", "$\\alpha$", "", true, kMath, {{true, "\\alpha"}}},
      {"a bad annotation is kept as text", "", "<math><annotation encoding=\"application/x-tex\">\\frac{1</annotation></math>", false, 0,
       {{false, "\\frac{1"}}},
      {"control characters are dropped", "a\x01" "b\xc2\x85" "c", "", false, 0, {{false, "abc"}}},
      {"letters with C1-looking bytes stay", "\xc4\x80\xc4\x85", "", false, 0, {{false, "\xc4\x80\xc4\x85"}}},
      {"nothing", "", "", false, 0, {}},
  };
  for (const Case& c : cases) {
    Reply got = paste(c.text, c.html, c.in_formula);
    EXPECT_EQ(got.status, ST_OK) << c.name;
    EXPECT_EQ(got.flags, c.flags) << c.name;
    EXPECT_EQ(got.runs, c.runs) << c.name;
  }
}

TEST(Paste, InputThatIsNotTextGetsOneAnswer) {
  // Three kinds of malformed UTF-8: a byte that never occurs in it, an overlong form placed in the
  // HTML, and an encoded surrogate.
  for (auto [text, html] : {std::pair<std::string_view, std::string_view>{"x\xff", ""}, {"", "<b>\xc0\xaf</b>"}, {"\xed\xa0\x80", ""}}) {
    Reply got = paste(text, html);
    EXPECT_EQ(got.status, ST_INVALID);
  }
  auto res = test::call_op(PASTE, [](bc::Writer& w) {
    w.u32(9);
    w.u8(0);
    w.str("");
    w.u8(0);
    w.u8(0);
    w.u8(0);
    w.str("\xff");
    w.str("");
  });
  // Compares the whole reply, so a refusal is exactly two bytes: the status and then the reason.
  EXPECT_EQ(res, (std::vector<std::uint8_t>{ST_INVALID, R_CONTROL_CHAR}));
}

TEST(Paste, KeepsWithinItsWorkBudget) {
  // One byte above the limit, the smallest input that must be refused for its size.
  std::string big(kMaxPasteBytes + 1, 'a');
  EXPECT_EQ(paste(big, "").status, ST_OUT_OF_BUDGET);
  // Fills the HTML up to about the size limit with tiny annotations, so the many-formula path has
  // to finish within the budget as well.
  std::string html;
  while (html.size() < kMaxPasteBytes - 64) html += "<math><annotation encoding=\"application/x-tex\">x</annotation></math>";
  Reply got = paste("", html);
  EXPECT_EQ(got.status, ST_OK);
  EXPECT_EQ(got.flags, kMath);
}

// An empty result means there was nothing to unwrap. That covers text without delimiters, a blank
// $$ $$, and "$a$ và $b$", which starts and ends with a dollar but holds two formulas.
TEST(Paste, UnwrapsTexDelimiters) {
  const std::pair<const char*, const char*> cases[] = {
      {"  $$x^2$$ ", "x^2"}, {"\\(a+b\\)", "a+b"}, {"$y$", "y"}, {"$a$ và $b$", ""}, {"$$ $$", ""}, {"x^2", ""},
  };
  for (auto [in, want] : cases) EXPECT_EQ(unwrap_tex(in), want) << in;
}

}  // namespace
}  // namespace bm
