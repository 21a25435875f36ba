// Width bytes of the pressure-style brush: one byte per point, byte b for
// the width factor 2·b/255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bc {

// Arc length from the first point at each point of x, y pairs.
std::vector<double> arc_lengths(const float* points, std::size_t n);

// PEN_INK: `times` holds one time per point, or is ignored.
std::vector<std::uint8_t> pen_ink(const std::vector<float>& points, const std::vector<double>& times, bool finished);

// The width factor of each of n points read from ink bytes (an empty ink
// is 1 everywhere; a length other than n is spread over the points).
std::vector<double> read_factors(const std::vector<std::uint8_t>& ink, std::size_t n);

// PEN_PIECE: the bytes of a piece cut from a stroke whose bytes are known.
// Each piece point takes the factor at its nearest place on the stroke,
// looked for from the place of the point before; segments_read, when
// given, counts the segments measured.
std::vector<std::uint8_t> piece_ink(const std::vector<float>& whole, const std::vector<std::uint8_t>& ink,
                                    const std::vector<float>& piece, std::size_t* segments_read = nullptr);

// The byte that stands for a width factor.
std::uint8_t factor_byte(double factor);

}  // namespace bc
