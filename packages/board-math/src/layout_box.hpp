// The pieces a layout is built from: items in thousandths of a board unit,
// boxes that own their items, and the caret stops, slots and chips that
// carry a path into the formula tree.
#pragma once

#include <cstdint>
#include <vector>

namespace bm {

enum ItemTag : std::uint8_t { I_GLYPH = 1, I_RULE = 2, I_PATH = 3 };
enum SlotKind : std::uint8_t { SLOT_EMPTY = 0, SLOT_RAW = 1 };
enum ChipKind : std::uint8_t { CHIP_FRAC = 0, CHIP_SQRT = 1, CHIP_SCRIPT = 2, CHIP_GROUP = 3, CHIP_ENV = 4, CHIP_ACCENT = 5, CHIP_CMD = 6 };

using Path = std::vector<std::uint32_t>;

struct Item {
  std::uint8_t tag = I_GLYPH;
  std::uint8_t font = 0;
  std::uint8_t bold = 0;
  char32_t cp = 0;
  std::int32_t x = 0, y = 0;
  std::int32_t size = 0;        // glyph size, or path width
  std::int32_t w = 0, h = 0;    // rule
  std::vector<std::int32_t> pts;  // path: x, y pairs
};

struct Stop {
  Path path;
  std::int32_t x, top, bottom;
};

struct Boxed {
  Path path;
  std::uint8_t kind;
  std::int32_t x, y, w, h;
};

// A laid-out piece with its origin on its baseline at its left edge.
struct Box {
  std::int32_t w = 0, asc = 0, desc = 0;
  std::vector<Item> items;
  std::vector<Stop> stops;
  std::vector<Boxed> slots;
  std::vector<Boxed> chips;

  // Moves another box's contents into this one at (dx, dy).
  void place(Box&& b, std::int32_t dx, std::int32_t dy) {
    for (Item& it : b.items) {
      it.x += dx;
      it.y += dy;
      for (std::size_t k = 0; k + 1 < it.pts.size(); k += 2) {
        it.pts[k] += dx;
        it.pts[k + 1] += dy;
      }
      items.push_back(std::move(it));
    }
    for (Stop& s : b.stops) {
      s.x += dx;
      s.top += dy;
      s.bottom += dy;
      stops.push_back(std::move(s));
    }
    for (Boxed& s : b.slots) {
      s.x += dx;
      s.y += dy;
      slots.push_back(std::move(s));
    }
    for (Boxed& s : b.chips) {
      s.x += dx;
      s.y += dy;
      chips.push_back(std::move(s));
    }
  }

  void rule(std::int32_t x, std::int32_t y, std::int32_t rw, std::int32_t rh) {
    Item it;
    it.tag = I_RULE;
    it.x = x;
    it.y = y;
    it.w = rw;
    it.h = rh;
    items.push_back(std::move(it));
  }

  void path(std::int32_t width, std::vector<std::int32_t> pts) {
    Item it;
    it.tag = I_PATH;
    it.size = width;
    it.pts = std::move(pts);
    items.push_back(std::move(it));
  }
};

}  // namespace bm
