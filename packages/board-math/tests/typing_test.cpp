// Natural typing by grade and subject, through the op as the page calls it.
#include <gtest/gtest.h>

#include "call.hpp"
#include "codes.hpp"
#include "typing.hpp"

namespace bm {
namespace {

struct Reply {
  std::uint8_t status;
  std::string latex, text;
};

// Sends one CONVERT request and unpacks the reply. The fields are written in the order the op
// reads them, so a change to the format has to be made here too.
Reply convert(std::string_view keys, std::uint32_t grade, Family family, bool preview) {
  auto res = test::call_op(CONVERT, [&](bc::Writer& w) {
    w.u32(grade);
    w.u8(family);
    w.str("");
    w.u8(0);
    w.u8(preview ? 1 : 0);
    w.str(keys);
  });
  // A call without a reply becomes status 0xFF with empty strings, so the tests compare a status
  // and need not check an optional.
  if (!res) return {0xFF, "", ""};
  bc::Reader r(res->data(), res->size());
  Reply out{r.u8(), "", ""};
  // After any other status the rest of the reply is left unread, and both strings stay empty.
  if (out.status != ST_OK) return out;
  // The LaTeX comes before the text form in the reply, so these two reads cannot change places.
  out.latex = std::string(r.str());
  out.text = std::string(r.str());
  // Bytes left over after the two strings fail the test, which catches a field added on one side
  // only.
  EXPECT_TRUE(r.done());
  return out;
}

TEST(Typing, KeysBecomeLatex) {
  struct Case {
    const char* keys;
    std::uint32_t grade;
    Family family;
    const char* latex;
  };
  // The same keys can give different LaTeX by grade and family. 3*4 is a times sign at grade 2 and
  // a dot at grade 8, 6/2 is a division with a colon at grade 2 while 1/2 is a fraction at grade
  // 3, and H2O is wrapped in \ce only for chemistry. A comma between digits is a decimal comma in
  // f(1,5), but separates arguments in UCLN(12,18) and max(1,5;2). The power x^2^3 gets braces
  // around x^{2}, because TeX rejects a double superscript.
  const Case cases[] = {
      {"a<=>b", 10, FAM_MATH, R"(a\Leftrightarrow b)"},
      {"a<->b", 10, FAM_MATH, R"(a\leftrightarrow b)"},
      {"AB_|_CD", 7, FAM_MATH, R"(AB\perp CD)"},
      {"1,2,...", 6, FAM_MATH, R"(1{,}2,\ldots)"},
      {"x<=3", 6, FAM_MATH, R"(x\le 3)"},
      {"x>=3", 6, FAM_MATH, R"(x\ge 3)"},
      {"x!=3", 6, FAM_MATH, R"(x\ne 3)"},
      {"x<>3", 6, FAM_MATH, R"(x\ne 3)"},
      {"p=>q", 10, FAM_MATH, R"(p\Rightarrow q)"},
      {"x->0", 11, FAM_MATH, R"(x\to 0)"},
      {"a<-b", 10, FAM_MATH, R"(a\leftarrow b)"},
      {"pi~=3,14", 6, FAM_MATH, R"(pi\approx 3{,}14)"},
      {"x=+-2", 9, FAM_MATH, R"(x=\pm 2)"},
      {"-+", 9, FAM_MATH, R"(\mp)"},
      {"a//b", 7, FAM_MATH, R"(a\parallel b)"},
      {"x in RR", 10, FAM_MATH, R"(x\in \mathbb{R})"},
      {"NN ZZ QQ", 7, FAM_MATH, R"(\mathbb{N}\mathbb{Z}\mathbb{Q})"},
      {"x notin A", 6, FAM_MATH, R"(x\notin A)"},
      {"A subset B", 10, FAM_MATH, R"(A\subset B)"},
      {"A cup B cap C", 10, FAM_MATH, R"(A\cup B\cap C)"},
      {"forall x", 10, FAM_MATH, R"(\forall x)"},
      {"x->vocuc", 11, FAM_MATH, R"(x\to \infty)"},
      {"vocung infty", 11, FAM_MATH, R"(\infty \infty)"},
      {"A=rong", 6, FAM_MATH, R"(A=\emptyset)"},
      {"emptyset", 6, FAM_MATH, R"(\emptyset)"},
      {"sinx+cos x", 9, FAM_MATH, R"(\sin x+\cos x)"},
      {"arctan x", 11, FAM_MATH, R"(\arctan x)"},
      {"log2", 11, FAM_MATH, R"(\log 2)"},
      {"max(a,b)", 10, FAM_MATH, R"(\max (a,b))"},
      {"can2", 7, FAM_MATH, R"(\sqrt{2})"},
      {"sqrt(x+1)", 9, FAM_MATH, R"(\sqrt{x+1})"},
      {"cbrt 8", 9, FAM_MATH, R"(\sqrt[3]{8})"},
      {"root x", 9, FAM_MATH, R"(\sqrt[\square]{x})"},
      {"√x", 7, FAM_MATH, R"(\sqrt{x})"},
      {"30deg", 7, FAM_MATH, R"(30^{\circ})"},
      {"UCLN(12,18)", 6, FAM_MATH, R"(\operatorname{ƯCLN}(12,18))"},
      {"ƯCLN(12,18)", 6, FAM_MATH, R"(\operatorname{ƯCLN}(12,18))"},
      {"BCNN(4,6)", 6, FAM_MATH, R"(\operatorname{BCNN}(4,6))"},
      {"Ư(12)", 6, FAM_MATH, R"(\operatorname{Ư}(12))"},
      {"UC(4,6)", 6, FAM_MATH, R"(\operatorname{ƯC}(4,6))"},
      {"B(3)", 6, FAM_MATH, R"(\operatorname{B}(3))"},
      {"AB", 6, FAM_MATH, R"(AB)"},
      {"pH=7", 10, FAM_CHEMISTRY, R"(\operatorname{pH}=7)"},
      {"tamgiac ABC", 7, FAM_MATH, R"(\triangle ABC)"},
      {"1/2", 3, FAM_MATH, R"(\frac{1}{2})"},
      {"(a+b)/(c-d)", 8, FAM_MATH, R"(\frac{a+b}{c-d})"},
      {"3/", 4, FAM_MATH, R"(\frac{3}{\square})"},
      {"/4", 4, FAM_MATH, R"(\frac{\square}{4})"},
      {"x^2+y^2", 8, FAM_MATH, R"(x^{2}+y^{2})"},
      {"x^(n+1)", 9, FAM_MATH, R"(x^{n+1})"},
      {"a_1", 9, FAM_MATH, R"(a_{1})"},
      {"x^", 8, FAM_MATH, R"(x^{\square})"},
      {"^2", 8, FAM_MATH, R"(^{2})"},
      {"+^2", 8, FAM_MATH, R"(+\square^{2})"},
      {"x²", 8, FAM_MATH, R"(x^{2})"},
      {"3*4", 8, FAM_MATH, R"(3\cdot 4)"},
      {"3,5+1", 5, FAM_MATH, R"(3{,}5+1)"},
      // The primary grades: times signs, and no fraction before grade 3.
      {"3x4", 3, FAM_MATH, R"(3\times 4)"},
      {"3*4", 2, FAM_MATH, R"(3\times 4)"},
      {"6/2", 2, FAM_MATH, R"(6:2)"},
      {"x in", 4, FAM_MATH, R"(xin)"},
      {"sin", 0, FAM_MATH, R"(\sin)"},
      {"H2SO4", 10, FAM_CHEMISTRY, R"(\ce{H2SO4})"},
      {"2H2 + O2 -> 2H2O", 10, FAM_CHEMISTRY, R"(\ce{2H2 + O2 -> 2H2O})"},
      {"H2O", 10, FAM_MATH, R"(H2O)"},
      {"x^2^3", 8, FAM_MATH, R"({x^{2}}^{3})"},
      {"max(1,5;2)", 10, FAM_MATH, R"(\max (1,5;2))"},
      {"f(1,5)", 10, FAM_MATH, R"(f(1{,}5))"},
  };
  for (const Case& c : cases) {
    Reply got = convert(c.keys, c.grade, c.family, true);
    EXPECT_EQ(got.status, ST_OK) << c.keys;
    EXPECT_EQ(got.latex, c.latex) << c.keys << " at grade " << c.grade;
    // A preview leaves the text form empty; only a commit fills it.
    EXPECT_TRUE(got.text.empty()) << c.keys;
  }
}

TEST(Typing, CommitGivesTheTextForm) {
  Reply got = convert("1/2", 6, FAM_MATH, false);
  EXPECT_EQ(got.latex, R"(\frac{1}{2})");
  EXPECT_EQ(got.text, "1/2");
  // The text form is built for reading, with the Unicode sign and spaces that the keys did not
  // have.
  EXPECT_EQ(convert("x<=3", 6, FAM_MATH, false).text, "x ≤ 3");
}

TEST(Typing, KeysThatAreNotTextGetOneAnswer) {
  // In order: a C0 control, the C1 control U+0085, a byte that never occurs in UTF-8, an overlong
  // slash and an encoded surrogate. All of them must end in ST_INVALID.
  for (std::string_view keys : {std::string_view("x\x01"), std::string_view("\xc2\x85"), std::string_view("x\xff"),
                                std::string_view("\xc0\xaf"), std::string_view("\xed\xa0\x80")}) {
    EXPECT_EQ(convert(keys, 9, FAM_MATH, true).status, ST_INVALID) << keys;
  }
  // A letter whose UTF-8 has bytes in the C1 range is a letter.
  EXPECT_EQ(convert("\xc4\x80", 9, FAM_MATH, true).status, ST_OK);
}

TEST(Typing, ChipsOfferTextForLetters) {
  // Asks for the chips of the typed keys. The reply is a status, a count and that many strings,
  // with nothing after them.
  auto chips = [](std::string_view keys, std::uint8_t lang) {
    auto res = test::call_op(CHIPS, [&](bc::Writer& w) {
      w.u32(9);
      w.u8(0);
      w.str("Toán");
      w.u8(lang);
      w.str(keys);
    });
    bc::Reader r(res->data(), res->size());
    EXPECT_EQ(r.u8(), ST_OK);
    std::vector<std::string> out;
    std::uint32_t n = r.u32();
    for (std::uint32_t k = 0; k < n; ++k) out.emplace_back(r.str());
    EXPECT_TRUE(r.done());
    return out;
  };
  // The lang byte picks the label's language, 0 for Vietnamese and 1 for English. Keys without a
  // word, or no keys at all, offer no chip.
  EXPECT_EQ(chips("vocuc", 0), (std::vector<std::string>{"Thành chữ"}));
  EXPECT_EQ(chips("vocuc", 1), (std::vector<std::string>{"As text"}));
  EXPECT_EQ(chips("1+2", 0), (std::vector<std::string>{}));
  EXPECT_EQ(chips("", 0), (std::vector<std::string>{}));
}

TEST(Typing, EveryAnswerParses) {
  // Finished input is mixed with half-typed and stray keys such as a lone brace or backslash,
  // since the page converts while the user is still typing.
  const char* keys[] = {"a<=>b", "x^2+y^2", "UCLN(12,18)", "(a+b)/(c-d)", "can2", "30deg", "x->vocuc", "sinx", "3/", "/4",
                        "x^", "{", "}", "\\", "#", "$", "&", "~", "((", "))", "^^", "__", "//", "x_|_"};
  for (const char* k : keys) {
    Reply got = convert(k, 9, FAM_MATH, true);
    auto res = test::call_op(LAYOUT, [&](bc::Writer& w) {
      // When a key gives no LaTeX, x is laid out instead, so that the check is about converted
      // output and not about an empty string.
      w.str(got.latex.empty() ? "x" : got.latex);
      w.i32(45000);
      w.u8(0);
    });
    ASSERT_TRUE(res);
    // The first byte of the reply is the status.
    EXPECT_EQ(res->at(0), ST_OK) << k << " -> " << got.latex;
  }
}

}  // namespace
}  // namespace bm
