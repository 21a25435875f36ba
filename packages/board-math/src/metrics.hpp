// Font metrics of the faces formulas are drawn in, generated from the font
// files the front end ships (tools/gen-metrics.py); units are font units.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bm {

struct Glyph {
  std::uint32_t cp;
  std::int16_t advance;
  std::int16_t y_min;
  std::int16_t y_max;
};

struct Face {
  std::int32_t upem;
  std::int32_t ascender;
  std::int32_t descender;
  std::int32_t x_height;
  std::int32_t cap_height;
  const Glyph* glyphs;  // sorted by code point
  std::size_t count;
};

enum FaceId : std::uint8_t { FACE_TEXT = 0, FACE_TEXT_BOLD = 1, FACE_ITALIC = 2, FACE_ITALIC_BOLD = 3, FACE_MATH = 4 };
inline constexpr std::size_t kFaceCount = 5;

// The OpenType MATH table's constants of the math face, in table order.
struct MathConstants {
  std::int32_t script_percent_scale_down, script_script_percent_scale_down, delimited_sub_formula_min_height,
      display_operator_min_height, math_leading, axis_height, accent_base_height, flattened_accent_base_height,
      subscript_shift_down, subscript_top_max, subscript_baseline_drop_min, superscript_shift_up,
      superscript_shift_up_cramped, superscript_bottom_min, superscript_baseline_drop_max, sub_superscript_gap_min,
      superscript_bottom_max_with_subscript, space_after_script, upper_limit_gap_min, upper_limit_baseline_rise_min,
      lower_limit_gap_min, lower_limit_baseline_drop_min, stack_top_shift_up, stack_top_display_style_shift_up,
      stack_bottom_shift_down, stack_bottom_display_style_shift_down, stack_gap_min, stack_display_style_gap_min,
      stretch_stack_top_shift_up, stretch_stack_bottom_shift_down, stretch_stack_gap_above_min,
      stretch_stack_gap_below_min, fraction_numerator_shift_up, fraction_numerator_display_style_shift_up,
      fraction_denominator_shift_down, fraction_denominator_display_style_shift_down, fraction_numerator_gap_min,
      fraction_num_display_style_gap_min, fraction_rule_thickness, fraction_denominator_gap_min,
      fraction_denom_display_style_gap_min, skewed_fraction_horizontal_gap, skewed_fraction_vertical_gap,
      overbar_vertical_gap, overbar_rule_thickness, overbar_extra_ascender, underbar_vertical_gap,
      underbar_rule_thickness, underbar_extra_descender, radical_vertical_gap, radical_display_style_vertical_gap,
      radical_rule_thickness, radical_extra_ascender, radical_kern_before_degree, radical_kern_after_degree,
      radical_degree_bottom_raise_percent;
};

extern const Face kFaces[kFaceCount];
extern const MathConstants kMathConstants;

// The glyph of cp in the face, or nullptr when the font lacks it.
const Glyph* find_glyph(FaceId face, char32_t cp);
// A checksum over every table, for the self-test.
std::uint32_t metrics_digest();

}  // namespace bm
