/*
 * Turns the raw samples of a stroke into final points by a delay-and-smooth scheme. Parallel
 * arrays hold one entry per kept sample, and nf_ splits them: estimates below it are final, those
 * from it on may still move. A push appends samples, re-estimates the recent window, fixes what is
 * due and reports; a tick only fixes and reports, as time alone can make a sample due. begin must
 * run before push, tick or end, which all read stored samples. end fixes the rest, smooths the
 * emitted points once more and clears the state.
 */
#include "conditioner.hpp"

#include <algorithm>
#include <cmath>

#include "brush/saturate.hpp"
#include "limits.hpp"

namespace bc {

namespace {

constexpr double kFixAgeMs = 22;
constexpr double kFixShortMs = 45;  // fewer later samples than asked
constexpr double kHoldMs = 80;
constexpr double kEmitStep = 0.75;
constexpr std::size_t kWindowMin = 48, kWindowMax = 192;
// In quanta, so the window covers a like number of grid cells on a fine or a coarse grid.
constexpr double kWindowArcQ = 24;
constexpr std::uint32_t kMaxLookahead = 16;
constexpr int kRounds = 12;
constexpr double kCornerCos = 0.6427876096865393;  // cos 50°
constexpr std::size_t kCornerWalk = 256;

// Picks an existing value by rounded rank, without interpolation: for 21 values and p = 0.95 the
// rank is floor(19 + 0.5) = 19, the second largest. The vector is taken by value because it is
// sorted here.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  auto i = saturate<std::size_t>(std::floor(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[std::min(i, v.size() - 1)];
}

// Gauss–Seidel rounds of the least second-difference update, each value kept
// in its box; the first and last values stay where they are.
void smooth(std::vector<double>& e, const std::vector<double>& centre, double half, std::size_t lo, std::size_t from, std::size_t n,
            int rounds, const std::vector<std::uint8_t>* pinned) {
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t i = std::max(from, lo + 1); i + 1 < n; ++i) {
      if (pinned && (*pinned)[i]) continue;
      // A straight run is left unchanged: 0, 1, 2, 3, 4 gives (4 · (1 + 3) − (0 + 4)) / 6 = 2 in
      // the middle. Next to either end, where two neighbours are missing on one side, the mean of
      // the direct neighbours is used.
      double v = i >= lo + 2 && i + 2 < n ? (4 * (e[i - 1] + e[i + 1]) - (e[i - 2] + e[i + 2])) / 6 : (e[i - 1] + e[i + 1]) / 2;
      e[i] = std::clamp(v, centre[i] - half, centre[i] + half);
    }
  }
}

}  // namespace

void InkCond::begin(double qx, double qy, double x, double y, double t, std::uint32_t min_after) {
  *this = InkCond{};
  // Both axes need a usable quantum; otherwise both become 0, which turns off estimating and
  // holding, and samples are fixed as they arrive.
  bool grid = std::isfinite(qx) && std::isfinite(qy) && qx > 0 && qy > 0;
  // A quantum is a pointer step in board units; beyond the coordinate
  // limit it would let estimates stray past any f32.
  qx_ = grid ? std::min(qx, kCoordLimit) : 0;
  qy_ = grid ? std::min(qy, kCoordLimit) : 0;
  x = clamp_coord(x);
  y = clamp_coord(y);
  q_ = std::max(qx_, qy_);
  min_after_ = std::min(min_after, kMaxLookahead);
  live_ = true;
  rx_ = {x};
  ry_ = {y};
  rt_ = {t};
  ex_ = {x};
  ey_ = {y};
  hold_ = {kNone};
  pinx_ = {0};
  piny_ = {0};
  received_ = 1;
  // The press is the stroke's first point: the caller already has it.
  nf_ = 1;
  emitted_ = {static_cast<float>(x), static_cast<float>(y)};
  emitted_t_ = {t};
  handed_ = 1;
  waits_[kNone].push_back(0);
}

// Walks back from the newest sample until the window has 48 samples and 24 quanta of arc, or 192
// samples whatever the arc. This bounds the work of each push on a long stroke.
std::size_t InkCond::window_start() const {
  std::size_t n = rt_.size();
  double arc = 0;
  std::size_t j = n - 1;
  while (j > 0) {
    std::size_t count = n - j;
    if (count >= kWindowMax || (count >= kWindowMin && arc >= kWindowArcQ * q_)) break;
    arc += std::hypot(rx_[j] - rx_[j - 1], ry_[j] - ry_[j - 1]);
    --j;
  }
  return j;
}

// A run of equal coordinates that the stroke leaves and returns from by at
// least two quanta on both sides is a real extremum: it keeps its value.
void InkCond::pin_plateaus(const std::vector<double>& raw, double qa, std::size_t lo, std::vector<std::uint8_t>& pinned, std::vector<double>& e) const {
  std::size_t n = raw.size();
  double eps = 1e-6 * qa;
  // Starts at 1 at the earliest, since a run needs a sample before it to show which side the
  // stroke came from.
  std::size_t a = std::max<std::size_t>(lo, 1);
  while (a < n) {
    std::size_t b = a;
    while (b + 1 < n && std::fabs(raw[b + 1] - raw[a]) <= eps) ++b;
    if (b + 1 < n && a > 0) {
      double v = raw[a];
      double sb = raw[a - 1] - v, sa = raw[b + 1] - v;
      // The product is positive only when the stroke lies on the same side before and after the
      // run. With a quantum of 1, the values 0, 1, 2, 2, 1, 0 give −1 · −1 for the run of 2s, and
      // a depth of 2 on both sides, so the run is pinned.
      if (sb * sa > 0) {
        double s = sb > 0 ? 1 : -1;
        double deep_before = 0, deep_after = 0;
        for (std::size_t k = a; k-- > lo;) {
          double d = s * (raw[k] - v);
          if (d < -eps) break;
          deep_before = std::max(deep_before, d);
        }
        for (std::size_t k = b + 1; k < n; ++k) {
          double d = s * (raw[k] - v);
          if (d < -eps) break;
          deep_after = std::max(deep_after, d);
        }
        if (deep_before >= 2 * qa - eps && deep_after >= 2 * qa - eps) {
          for (std::size_t k = a; k <= b; ++k) {
            // A fixed sample may already have been handed out, so its estimate must not change; it
            // is still marked as pinned.
            if (k >= nf_) e[k] = v;
            pinned[k] = 1;
          }
        }
      }
    }
    a = b + 1;
  }
}

void InkCond::estimate() {
  std::size_t n = rt_.size();
  if (q_ <= 0 || n < 3) return;
  std::size_t lo = window_start();
  // Pinning comes first because smoothing skips pinned samples and uses them as anchors. The
  // half-quantum box keeps each estimate within the cell around its reported position.
  pin_plateaus(rx_, qx_, lo, pinx_, ex_);
  pin_plateaus(ry_, qy_, lo, piny_, ey_);
  smooth(ex_, rx_, qx_ / 2, lo, nf_, n, kRounds, &pinx_);
  smooth(ey_, ry_, qy_ / 2, lo, nf_, n, kRounds, &piny_);
  // The newest sample follows the line through the two before it.
  if (n - 1 >= nf_) {
    // Smoothing never touches the last value, so it is extrapolated here, within the same box.
    if (!pinx_[n - 1]) ex_[n - 1] = std::clamp(2 * ex_[n - 2] - ex_[n - 3], rx_[n - 1] - qx_ / 2, rx_[n - 1] + qx_ / 2);
    if (!piny_[n - 1]) ey_[n - 1] = std::clamp(2 * ey_[n - 2] - ey_[n - 3], ry_[n - 1] - qy_ / 2, ry_[n - 1] + qy_ / 2);
  }
}

bool InkCond::corner_at(std::size_t i) const {
  std::size_t last = rt_.size() - 1;
  double d = std::hypot(rx_[last] - rx_[i], ry_[last] - ry_[i]);
  // Only undecided while the newest sample is between one and three quanta away: nearer, the way
  // out has no clear direction, and farther, the question is settled.
  if (d < q_ || d >= 3 * q_ || i == 0) return false;
  std::size_t j = i;
  for (std::size_t steps = 0; j > 0 && steps < kCornerWalk; ++steps) {
    // Goes back about three quanta so that the incoming direction does not rest on a single grid
    // step.
    --j;
    if (std::hypot(rx_[i] - rx_[j], ry_[i] - ry_[j]) >= 3 * q_) break;
  }
  double ux = rx_[i] - rx_[j], uy = ry_[i] - ry_[j];
  double vx = rx_[last] - rx_[i], vy = ry_[last] - ry_[i];
  double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  if (lu <= 0 || lv <= 0) return false;
  // True for a turn sharper than 50°. A right angle has cosine 0, well below the limit.
  return (ux * vx + uy * vy) / (lu * lv) < kCornerCos;
}

bool InkCond::extremum_at(const std::vector<double>& raw, double qa, std::size_t i) const {
  double eps = 1e-6 * qa;
  std::size_t n = raw.size();
  double v = raw[i];
  std::size_t rs = i, re = i;
  while (rs > 0 && std::fabs(raw[rs - 1] - v) <= eps) --rs;
  while (re + 1 < n && std::fabs(raw[re + 1] - v) <= eps) ++re;
  // A run touching the first or newest sample has only one side, so nothing can be said about it
  // yet.
  if (rs == 0 || re + 1 >= n) return false;
  double s = raw[rs - 1] > v ? 1 : -1;
  double back = 0;
  for (std::size_t k = re + 1; k < n; ++k) {
    double d = s * (raw[k] - v);
    if (d < -eps) return false;  // it went on past the run: no extremum
    back = std::max(back, d);
  }
  // The return must have begun but be short of two quanta, the depth from which pin_plateaus can
  // take over. With a quantum of 1, 0, 1, 2, 2, 1 has come back by 1 and is undecided; one more
  // step to 0 ends that.
  if (back <= eps || back >= 2 * qa - eps) return false;
  double span = 0;
  // Measures the path along the run and the step off it; a run of six quanta or more is a flat
  // stretch, not a turning point.
  for (std::size_t k = rs; k < std::min(re + 1, n - 1); ++k) span += std::hypot(rx_[k + 1] - rx_[k], ry_[k + 1] - ry_[k]);
  return span < 6 * q_;
}

InkCond::Hold InkCond::hold_of(std::size_t i) const {
  if (corner_at(i)) return kCorner;
  if (extremum_at(rx_, qx_, i) || extremum_at(ry_, qy_, i)) return kExtremum;
  return kNone;
}

// With min_after_ = 3, a sample at time 100 with two later ones is due at 145; a third later one
// brings that forward to 122.
double InkCond::due_at(std::size_t i) const {
  std::size_t later = rt_.size() - 1 - i;
  return rt_[i] + (later >= min_after_ ? kFixAgeMs : kFixShortMs);
}

void InkCond::emit(std::size_t i) {
  double t = rt_[i];
  // push lets equal times through, so emitted times are nudged to stay strictly increasing.
  if (!emitted_t_.empty() && t <= emitted_t_.back()) t = emitted_t_.back() + 0.001;
  emitted_.push_back(static_cast<float>(ex_[i]));
  emitted_.push_back(static_cast<float>(ey_[i]));
  emitted_t_.push_back(t);
  last_emitted_ = i;
}

void InkCond::fix_one(double now) {
  std::size_t i = nf_++;
  waits_[hold_[i]].push_back(std::max(0.0, now - rt_[i]));
  // Measured on raw positions from the last emitted sample. Closer samples are fixed but not
  // emitted, unless they were held, so that corners and extrema survive the thinning.
  bool far = std::hypot(rx_[i] - rx_[last_emitted_], ry_[i] - ry_[last_emitted_]) >= kEmitStep;
  if (hold_[i] != kNone || far) emit(i);
}

void InkCond::mark_hold() {
  // The first sample not fixed yet that looks like a corner or an extremum
  // is held; a corner keeps its own position, as smoothing would round it.
  for (std::size_t i = nf_; i < rt_.size(); ++i) {
    // An earlier mark still waiting ends the search, so at most one unfixed sample carries a hold.
    if (hold_[i] != kNone) return;
    Hold h = hold_of(i);
    if (h == kNone) continue;
    hold_[i] = h;
    if (h == kCorner) {
      pinx_[i] = piny_[i] = 1;
      ex_[i] = rx_[i];
      ey_[i] = ry_[i];
    }
    return;
  }
}

void InkCond::fix(double now, bool all) {
  std::size_t n = rt_.size();
  if (!all && q_ > 0) mark_hold();
  while (nf_ < n) {
    std::size_t i = nf_;
    if (!all && q_ > 0) {
      // Samples are fixed strictly in order: one that must wait also stops all those after it.
      if (now < due_at(i)) break;
      // Held while still undecided, at most the hold time.
      if (hold_[i] != kNone && now - rt_[i] < kHoldMs && hold_of(i) != kNone) break;
    }
    fix_one(now);
  }
}

void InkCond::report(Update& out, double now) {
  // emitted_ has two floats per point and emitted_t_ one time, hence the doubled offset. Moving
  // handed_ on afterwards means each point is reported once.
  out.fixed.assign(emitted_.begin() + static_cast<std::ptrdiff_t>(2 * handed_), emitted_.end());
  out.fixed_t.assign(emitted_t_.begin() + static_cast<std::ptrdiff_t>(handed_), emitted_t_.end());
  handed_ = emitted_t_.size();
  out.tail.clear();
  std::size_t n = rt_.size();
  double lx = rx_[last_emitted_], ly = ry_[last_emitted_];
  // The tail is provisional: current estimates of unfixed samples, rebuilt on every report and
  // thinned by the same step as the final points.
  for (std::size_t i = nf_; i < n; ++i) {
    if (std::hypot(rx_[i] - lx, ry_[i] - ly) < kEmitStep) continue;
    out.tail.push_back(static_cast<float>(ex_[i]));
    out.tail.push_back(static_cast<float>(ey_[i]));
    lx = rx_[i];
    ly = ry_[i];
  }
  if (nf_ >= n) {
    out.wake = -1;
  } else {
    double due = due_at(nf_);
    // An undecided hold can delay the sample past its normal due time, so the later of the two is
    // the next moment a tick could fix it without new samples.
    if (hold_[nf_] != kNone && hold_of(nf_) != kNone) due = std::max(due, rt_[nf_] + kHoldMs);
    out.wake = std::max(0.0, due - now);
  }
}

void InkCond::push(const std::vector<double>& samples, double now, Update& out) {
  for (std::size_t k = 0; k + 2 < samples.size(); k += 3) {
    double x = samples[k], y = samples[k + 1], t = samples[k + 2];
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(t)) continue;
    x = clamp_coord(x);
    y = clamp_coord(y);
    received_ += 1;
    // A repeated position adds no direction, so it is counted in received_ but not kept.
    if (x == rx_.back() && y == ry_.back()) continue;
    rx_.push_back(x);
    ry_.push_back(y);
    // Times never run backwards, which the due times and waits rely on.
    rt_.push_back(std::max(t, rt_.back()));
    ex_.push_back(x);
    ey_.push_back(y);
    hold_.push_back(kNone);
    pinx_.push_back(0);
    piny_.push_back(0);
  }
  estimate();
  fix(now, false);
  report(out, now);
}

void InkCond::tick(double now, Update& out) {
  fix(now, false);
  report(out, now);
}

void InkCond::end(double now, double delta, End& out) {
  fix(now, true);
  std::size_t last = rt_.size() - 1;
  // The last sample may have been thinned out; it is emitted regardless so that the stroke reaches
  // its end.
  if (last_emitted_ != last) emit(last);
  out.fixed.assign(emitted_.begin() + static_cast<std::ptrdiff_t>(2 * handed_), emitted_.end());
  out.fixed_t.assign(emitted_t_.begin() + static_cast<std::ptrdiff_t>(handed_), emitted_t_.end());
  std::size_t m = emitted_t_.size();
  out.settled = emitted_;
  if (delta > 0 && q_ > 0 && m >= 3) {
    std::vector<double> cx(m), cy(m);
    for (std::size_t i = 0; i < m; ++i) {
      cx[i] = emitted_[2 * i];
      cy[i] = emitted_[2 * i + 1];
    }
    std::vector<double> sx = cx, sy = cy;
    // Fewer rounds for longer strokes keep the total work in check: 2,000 points get 60, 4,000 get
    // 30, and 12,000 or more get 10.
    int rounds = saturate<int>(std::clamp(120000.0 / static_cast<double>(m), 10.0, 60.0));
    // Runs over the whole stroke without pins, so former corners may also move, by at most delta
    // quanta. Both end points stay put.
    smooth(sx, cx, delta * qx_, 0, 1, m, rounds, nullptr);
    smooth(sy, cy, delta * qy_, 0, 1, m, rounds, nullptr);
    for (std::size_t i = 0; i < m; ++i) {
      out.settled[2 * i] = static_cast<float>(sx[i]);
      out.settled[2 * i + 1] = static_cast<float>(sy[i]);
    }
  }
  out.samples = received_;
  out.kept = static_cast<std::uint32_t>(rt_.size());
  for (int r = 0; r < 3; ++r) {
    out.p95[r] = static_cast<float>(percentile(waits_[r], 0.95));
    out.max[r] = waits_[r].empty() ? 0.0f : static_cast<float>(*std::max_element(waits_[r].begin(), waits_[r].end()));
    out.n[r] = static_cast<std::uint32_t>(waits_[r].size());
  }
  *this = InkCond{};
}

}  // namespace bc
