/*
 * Turns text into a search key in one pass over its code points, so that "Đường-thẳng" gives
 * "duong thang". Other ASCII characters than letters and digits become separators, and these never
 * lead, trail or double.
 */
#include "fold.hpp"

#include "utf8.hpp"

namespace bm {

namespace {

// Each base letter with the precomposed letters that fold to it, both cases.
struct FoldRow {
  char base;
  std::u32string_view marked;
};

constexpr FoldRow kRows[] = {
    {'a', U"àáảãạăằắẳẵặâầấẩẫậÀÁẢÃẠĂẰẮẲẴẶÂẦẤẨẪẬäåÄÅ"},
    {'e', U"èéẻẽẹêềếểễệÈÉẺẼẸÊỀẾỂỄỆëË"},
    {'i', U"ìíỉĩịÌÍỈĨỊïîÏÎ"},
    {'o', U"òóỏõọôồốổỗộơờớởỡợÒÓỎÕỌÔỒỐỔỖỘƠỜỚỞỠỢöÖ"},
    {'u', U"ùúủũụưừứửữựÙÚỦŨỤƯỪỨỬỮỰüûÜÛ"},
    {'y', U"ỳýỷỹỵỲÝỶỸỴ"},
    {'d', U"đĐ"},
    {'c', U"çÇ"},
    {'n', U"ñÑ"},
};

// Gives 0 for a letter in no row, which the caller takes as "no base letter".
char fold_cp(char32_t cp) {
  for (const FoldRow& r : kRows)
    if (r.marked.find(cp) != std::u32string_view::npos) return r.base;
  return 0;
}

}  // namespace

std::string fold_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  auto space = [&] {
    if (!out.empty() && out.back() != ' ') out += ' ';
  };
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = next_cp(s, i);
    if (cp < 0x80) {
      char c = static_cast<char>(cp);
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
      else space();
      continue;
    }
    // Marks typed apart from their letters (decomposed input) go.
    if (cp >= 0x300 && cp <= 0x36F) continue;
    if (char base = fold_cp(cp)) {
      out += base;
    } else if (cp != kBadUtf8) {
      // Characters without a row are kept unchanged, case included, so a Greek Δ stays Δ; bytes
      // that do not decode are dropped.
      append_utf8(out, cp);
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace bm
