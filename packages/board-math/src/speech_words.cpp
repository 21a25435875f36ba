/*
 * Maps single characters to the words they are read as in Vietnamese and English, through one
 * constant table and a linear search over it.
 */
#include "speech_words.hpp"

namespace bm {

namespace {

// Each row holds the code point, then the Vietnamese and the English words, in the order of
// SpokenSymbol's fields. The words have no spaces at their ends; the speaker adds them. Characters
// that sound alike have a row each: "-" and U+2212 are both "minus", and "/", ":" and U+00F7 are
// all "divided by". The rows are not fully sorted, as the number sets U+2115 to U+2124 come after
// U+25A1, so a binary search would need them reordered first.
constexpr SpokenSymbol kWords[] = {
    {'!', "giai thừa", "factorial"},
    {'%', "phần trăm", "percent"},
    {'+', "cộng", "plus"},
    {',', "phẩy", "comma"},
    {'-', "trừ", "minus"},
    {'/', "chia", "divided by"},
    {':', "chia", "divided by"},
    {';', "chấm phẩy", "semicolon"},
    {'<', "nhỏ hơn", "is less than"},
    {'=', "bằng", "equals"},
    {'>', "lớn hơn", "is greater than"},
    {0xB0, "độ", "degrees"},
    {0xB1, "cộng trừ", "plus or minus"},
    {0xB7, "nhân", "times"},
    {0xD7, "nhân", "times"},
    {0xF7, "chia", "divided by"},
    {0x393, "gamma hoa", "capital gamma"},
    {0x394, "đenta", "delta"},
    {0x398, "têta hoa", "capital theta"},
    {0x39B, "lamđa hoa", "capital lambda"},
    {0x3A3, "xích ma hoa", "capital sigma"},
    {0x3A6, "phi hoa", "capital phi"},
    {0x3A9, "ômêga hoa", "capital omega"},
    {0x3B1, "anpha", "alpha"},
    {0x3B2, "bêta", "beta"},
    {0x3B3, "gamma", "gamma"},
    {0x3B4, "đenta", "delta"},
    {0x3B5, "epxilon", "epsilon"},
    {0x3B8, "têta", "theta"},
    {0x3BB, "lamđa", "lambda"},
    {0x3BC, "muy", "mu"},
    {0x3C0, "pi", "pi"},
    {0x3C1, "rô", "rho"},
    {0x3C3, "xích ma", "sigma"},
    {0x3C6, "phi", "phi"},
    {0x3C9, "ômêga", "omega"},
    {0x2032, "phẩy", "prime"},
    {0x2192, "tiến tới", "tends to"},
    {0x21D2, "suy ra", "implies"},
    {0x21D4, "tương đương", "if and only if"},
    {0x2200, "với mọi", "for all"},
    {0x2203, "tồn tại", "there exists"},
    {0x2205, "tập rỗng", "the empty set"},
    {0x2208, "thuộc", "is in"},
    {0x2209, "không thuộc", "is not in"},
    {0x2212, "trừ", "minus"},
    {0x2213, "trừ cộng", "minus or plus"},
    {0x221E, "vô cực", "infinity"},
    {0x2220, "góc", "angle"},
    {0x2225, "song song với", "is parallel to"},
    {0x2227, "và", "and"},
    {0x2228, "hoặc", "or"},
    {0x2229, "giao", "intersect"},
    {0x222A, "hợp", "union"},
    {0x2248, "xấp xỉ", "is approximately"},
    {0x2260, "khác", "is not equal to"},
    {0x2261, "đồng nhất", "is identical to"},
    {0x2264, "nhỏ hơn hoặc bằng", "is less than or equal to"},
    {0x2265, "lớn hơn hoặc bằng", "is greater than or equal to"},
    {0x2282, "là tập con của", "is a subset of"},
    {0x2286, "là tập con của", "is a subset of"},
    {0x22A5, "vuông góc với", "is perpendicular to"},
    {0x25A1, "ô trống", "blank"},
    {0x2115, "tập số tự nhiên", "the natural numbers"},
    {0x211A, "tập số hữu tỉ", "the rational numbers"},
    {0x211D, "tập số thực", "the real numbers"},
    {0x2124, "tập số nguyên", "the integers"},
};

}  // namespace

// Compares rows from the top, so if a code point were listed twice the first row would win. The
// pointer refers to the constant table and stays valid for the whole run; the caller does not free
// it.
const SpokenSymbol* spoken_symbol(char32_t cp) {
  for (const SpokenSymbol& s : kWords)
    if (s.cp == cp) return &s;
  return nullptr;
}

}  // namespace bm
