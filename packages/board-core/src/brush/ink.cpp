/*
 * Turns a stroke's points, and their times when usable, into one width byte per point, and reads
 * such bytes back as factors. pen_ink multiplies a speed factor by a swell at the start and a
 * taper at the end, then packs the product with factor_byte. read_factors undoes the packing up to
 * rounding, and piece_ink interpolates those factors at a piece's points before packing them
 * again. No state is kept between calls.
 */
#include "ink.hpp"

#include <algorithm>
#include <cmath>

#include "round.hpp"
#include "saturate.hpp"

namespace bc {

namespace {

constexpr double kPi = 3.14159265358979323846;

double dist(const float* p, std::size_t i, std::size_t j) {
  double dx = static_cast<double>(p[2 * i]) - p[2 * j], dy = static_cast<double>(p[2 * i + 1]) - p[2 * j + 1];
  return std::sqrt(dx * dx + dy * dy);
}

// Speed factor per point from the arc covered within 8 ms either side.
std::vector<double> speed_factors(const std::vector<double>& s, const std::vector<double>& t) {
  std::size_t n = s.size();
  std::vector<double> f(n);
  std::size_t j = 0, k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Times need not increase: restart the scans where they went wrong.
    if (j > i) j = 0;
    while (j < i && t[i] - t[j] > 8) ++j;
    while (j > 0 && t[i] - t[j - 1] <= 8) --j;
    // The window takes in at least the neighbour on each side, so points more than 8 ms apart
    // still give a speed.
    std::size_t start = std::min(i == 0 ? 0 : i - 1, j);
    if (k < i) k = i;
    while (k + 1 < n && t[k + 1] - t[i] <= 8) ++k;
    while (k > i && t[k] - t[i] > 8) --k;
    std::size_t end = std::max(std::min(i + 1, n - 1), k);
    double v = (s[end] - s[start]) / std::max(t[end] - t[start], 1.0);
    if (std::isnan(v)) v = 0;
    // Slower is wider: speed 0 gives 1.7, which the next line squeezes to 1.084; speed 1 gives
    // 1.05, squeezed to 1.006; high speeds approach 0.4.
    double w = 1.3 / (std::pow(std::max(v, 0.0), 1.6) + 1) + 0.4;
    if (w > 1) w = 1 + (w - 1) * 0.12;
    f[i] = w;
  }
  // Smoothed by arc length, forward then backward.
  for (std::size_t i = 1; i < n; ++i) f[i] = f[i - 1] + (f[i] - f[i - 1]) * (1 - std::exp(-(s[i] - s[i - 1]) / 8));
  // n - 1 must not wrap: the caller comes here only with two or more points.
  for (std::size_t i = n - 1; i-- > 0;) f[i] = f[i + 1] + (f[i] - f[i + 1]) * (1 - std::exp(-(s[i + 1] - s[i]) / 8));
  return f;
}

}  // namespace

std::vector<double> arc_lengths(const float* points, std::size_t n) {
  std::vector<double> s(n, 0);
  for (std::size_t i = 1; i < n; ++i) s[i] = s[i - 1] + dist(points, i, i - 1);
  return s;
}

std::uint8_t factor_byte(double factor) {
  // Factor 1 gives 127.5 and so byte 128; factors above 2 all become 255.
  return saturate<std::uint8_t>(round_half_away(255 * std::clamp(factor / 2, 0.0, 1.0)));
}

std::vector<std::uint8_t> pen_ink(const std::vector<float>& points, const std::vector<double>& times, bool finished) {
  std::size_t n = points.size() / 2;
  std::vector<std::uint8_t> out(n);
  if (n == 0) return out;
  std::vector<double> s = arc_lengths(points.data(), n);
  bool timed = n >= 2 && times.size() == n && times[n - 1] > times[0];
  // Without usable times every point gets 1.006, the factor of speed 1 above.
  std::vector<double> f = timed ? speed_factors(s, times) : std::vector<double>(n, 1.006);
  double tail = 0;
  if (finished && timed) {
    std::size_t k = 0;
    // Finds the last point at least 25 ms before the end; k stays 0 when the stroke is shorter
    // than that.
    for (std::size_t i = n - 1; i-- > 0;) {
      if (times[n - 1] - times[i] >= 25) {
        k = i;
        break;
      }
    }
    double reach = (s[n - 1] - s[k]) / std::max(times[n - 1] - times[k], 1.0) * 25;
    if (std::isnan(reach)) reach = 40;
    tail = std::min({reach, 40.0, 0.25 * s[n - 1]});
    // Tails under 2 units are dropped, so a stroke shorter than 8 never tapers.
    if (!(tail >= 2)) tail = 0;
  }
  for (std::size_t i = 0; i < n; ++i) {
    double taper = 1;
    // Runs from 0.15 at the last point to 1 at distance tail from it; halfway it is about 0.75.
    if (tail > 0) taper = 0.15 + 0.85 * std::sin(std::min(1.0, std::max(0.0, (s[n - 1] - s[i]) / tail)) * kPi / 2);
    double swell = 1 + 0.04 * std::exp(-s[i] / 6);
    out[i] = factor_byte(taper * swell * f[i]);
  }
  return out;
}

std::vector<double> read_factors(const std::vector<std::uint8_t>& ink, std::size_t n) {
  std::vector<double> f(n, 1.0);
  std::size_t len = ink.size();
  if (len == 0) return f;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t b = i;
    if (len != n && n >= 2) {
      // Maps ends to ends: with 3 bytes for 5 points, point 1 lands on 0.5 and reads byte 1.
      double at = round_half_up(static_cast<double>(i) * static_cast<double>(len - 1) / static_cast<double>(n - 1));
      b = saturate<std::size_t>(at);
    }
    b = std::min(b, len - 1);
    f[i] = 2.0 * ink[b] / 255.0;
  }
  return f;
}

std::vector<std::uint8_t> piece_ink(const std::vector<float>& whole, const std::vector<std::uint8_t>& ink,
                                    const std::vector<float>& piece, std::size_t* segments_read) {
  std::size_t read = 0;
  if (segments_read) *segments_read = 0;
  std::size_t n = whole.size() / 2, m = piece.size() / 2;
  std::vector<std::uint8_t> out(m);
  std::vector<double> f = read_factors(ink, n);
  if (n < 2) {
    std::fill(out.begin(), out.end(), factor_byte(n == 1 ? f[0] : 1.0));
    return out;
  }
  std::size_t prev = 0;
  for (std::size_t q = 0; q < m; ++q) {
    double px = piece[2 * q], py = piece[2 * q + 1];
    double best = INFINITY, best_t = 0;
    // Steps back one segment, since the nearest place may lie just before the previous match.
    std::size_t best_j = prev == 0 ? 0 : prev - 1;
    for (std::size_t j = best_j; j + 1 < n; ++j) {
      double ax = whole[2 * j], ay = whole[2 * j + 1];
      double dx = static_cast<double>(whole[2 * j + 2]) - ax, dy = static_cast<double>(whole[2 * j + 3]) - ay;
      double len2 = dx * dx + dy * dy;
      double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
      double ex = ax + dx * t - px, ey = ay + dy * t - py;
      double d = std::sqrt(ex * ex + ey * ey);
      ++read;
      // The margin leaves ties, such as a vertex shared by two segments, with the earlier segment.
      if (d < best - 1e-9) {
        best = d;
        best_t = t;
        best_j = j;
        // Nothing farther on can come nearer by more than 1e-9: a point of
        // the stroke itself (most of a piece) is placed at once, instead of
        // after every segment within reach of it, which on a scribble is
        // most of the stroke.
        if (best <= 1e-9) break;
      } else if (d > best + 64) {
        break;
      }
    }
    prev = best_j;
    // best_j is at most n - 2, so best_j + 1 is a valid index.
    out[q] = factor_byte(f[best_j] + (f[best_j + 1] - f[best_j]) * best_t);
  }
  if (segments_read) *segments_read = read;
  return out;
}

}  // namespace bc
