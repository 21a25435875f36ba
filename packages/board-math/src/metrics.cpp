/*
 * Finds glyphs by binary search in the sorted face tables and hashes table values into one 32-bit
 * number.
 */
#include "metrics.hpp"

namespace bm {

const Glyph* find_glyph(FaceId face, char32_t cp) {
  const Face& f = kFaces[face];
  std::size_t lo = 0, hi = f.count;
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (f.glyphs[mid].cp < cp) lo = mid + 1;
    else hi = mid;
  }
  // When every code point is below cp, lo ends at f.count, so the bound is tested before the
  // element is read.
  return lo < f.count && f.glyphs[lo].cp == cp ? &f.glyphs[lo] : nullptr;
}

std::uint32_t metrics_digest() {
  std::uint32_t h = 2166136261u;
  auto mix = [&h](std::int64_t v) {
    // Takes the low 32 bits of v, lowest byte first, so the result does not depend on the host's
    // byte order.
    for (int k = 0; k < 4; ++k) h = (h ^ static_cast<std::uint8_t>(v >> (8 * k))) * 16777619u;
  };
  for (const Face& f : kFaces) {
    mix(f.upem), mix(f.ascender), mix(f.descender), mix(static_cast<std::int64_t>(f.count));
    for (std::size_t i = 0; i < f.count; ++i) mix(f.glyphs[i].cp), mix(f.glyphs[i].advance);
  }
  mix(kMathConstants.axis_height);
  mix(kMathConstants.fraction_rule_thickness);
  return h;
}

}  // namespace bm
