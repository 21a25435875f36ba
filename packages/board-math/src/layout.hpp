// LAYOUT, TEXT_LINE_METRICS and RULED_SIZE: a parsed formula as glyphs,
// rules and paths in thousandths of a board unit.
#pragma once

#include <cstdint>
#include <vector>

#include "layout_box.hpp"
#include "tree.hpp"
#include "wire.hpp"

namespace bm {

enum LayoutFlags : std::uint8_t { LF_RULED = 1, LF_SLOTS = 2, LF_BOLD = 4 };
enum LayoutResultFlags : std::uint8_t { LR_UNSUPPORTED = 1, LR_HAS_RAW = 2 };

// Sizes above this are laid out at it: 256 board units per em keeps every
// length of a 4,096-byte formula well inside 32 bits.
inline constexpr std::int32_t kMaxLayoutSize = 256000;

// The ruled background's pitch: digits fill one cell of 32 board units.
inline constexpr std::int32_t kRuledPitch = 32000;

struct Layout {
  std::uint8_t flags = 0;
  std::int32_t size = 0, snap_dx = 0, snap_dy = 0;
  std::uint64_t hash = 0;
  Box box;
};

Layout layout_tree(const Tree& tree, std::int32_t size, std::uint8_t flags);
// The layout record after the OK byte.
void write_layout(const Layout& l, bc::Writer& w);

// Height and baseline of a text line of this size holding runs of these
// ascents and descents.
void text_line_metrics(std::int32_t size, const std::vector<std::int32_t>& asc_desc, std::int32_t& height,
                       std::int32_t& baseline);
// The font size at which digits are one ruled cell high.
std::int32_t ruled_size();

}  // namespace bm
