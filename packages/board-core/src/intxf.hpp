// The integer object transform that every client and the server compute bit
// for bit: exact 64-bit integer arithmetic on wire values (tenths, ppm, cdeg).
#pragma once

#include <cstdint>
#include <optional>

namespace bc {

struct IntXf {
  // Matrix in ppm: x' = a·x + c·y + e, y' = b·x + d·y + f.
  std::int64_t a, b, c, d;
  // Translation in tenths of a unit.
  std::int64_t e, f;
  // Cdeg added to rotations.
  std::int64_t rot;
  // Ppm factor for boxes and font sizes.
  std::int64_t scale;
};

// floor((n + k/2) / k), floor toward negative infinity; k > 0.
std::int64_t rdiv(std::int64_t n, std::int64_t k);
// r brought into (−18000, 18000].
std::int64_t norm_cdeg(std::int64_t r);

// The transform carried as eight f64 values, when they are integers within
// the valid ranges.
std::optional<IntXf> xf_from_f64(const double (&v)[8]);
bool xf_valid(const IntXf& t);

struct Point64 {
  std::int64_t x, y;
};
struct Rect64 {
  std::int64_t x, y, w, h;
};

Point64 xf_point(std::int64_t x, std::int64_t y, const IntXf& t);
Rect64 xf_rect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, const IntXf& t);
std::int64_t xf_rotation(std::int64_t rotation, const IntXf& t);
std::int64_t xf_font(std::int64_t font_size, const IntXf& t);
// The transform that undoes t, in float arithmetic in a fixed order, or
// nothing when it cannot be inverted or the inverse is not valid.
std::optional<IntXf> xf_inverse(const IntXf& t);
// The transform of a board-to-board matrix (x' = m0·x + m2·y + m4,
// y' = m1·x + m3·y + m5, units) with its rotation and scale, rounded half
// away from zero; nothing when it is not valid.
std::optional<IntXf> xf_from_matrix(const double (&m)[6], double rot_rad, double scale);

}  // namespace bc
