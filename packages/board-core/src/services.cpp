/*
 * Small helpers that take the time from their caller and never read a clock: a sliding window of
 * samples, a token bucket, the table of status texts and a byte hash. The sample hash ties the
 * module together: it runs fixed strokes through the outline, width and shape code and fixed
 * points through the integer transform, and folds the results into one running value, so the order
 * of its steps is part of the result.
 */
#include "services.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brush/saturate.hpp"
#include "intxf.hpp"
#include "brush/brush.hpp"

namespace bc {

// Old samples go first; if the ring is still full, the oldest one makes room. Times and values
// change together, so an index means the same sample in both.
void Ring::add(double now, double value) {
  prune(now);
  if (values_.size() == kMax) {
    times_.erase(times_.begin());
    values_.erase(values_.begin());
  }
  times_.push_back(now);
  values_.push_back(value);
}

// Counts from the front and stops at the first sample that is recent enough, so it relies on
// samples being added in time order.
void Ring::prune(double now) {
  std::size_t drop = 0;
  while (drop < times_.size() && times_.size() - drop > min_keep_ && times_[drop] < now - keep_ms_) ++drop;
  times_.erase(times_.begin(), times_.begin() + static_cast<std::ptrdiff_t>(drop));
  values_.erase(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(drop));
}

double Ring::percentile(double p) const {
  if (values_.empty()) return 0;
  std::vector<double> sorted(values_);
  std::sort(sorted.begin(), sorted.end());
  // Rounds to the nearest index: five values at p = 0.95 give floor(3.8 + 0.5) = 4, the largest.
  // The limit on the next line keeps a p above 1 inside the list.
  auto i = saturate<std::size_t>(std::floor(p * static_cast<double>(sorted.size() - 1) + 0.5));
  return sorted[std::min(i, sorted.size() - 1)];
}

double Ring::min() const {
  return values_.empty() ? 0 : *std::min_element(values_.begin(), values_.end());
}

// Holds up to 40 tokens and refills 40 per second. It grants whole tokens, as many as there are,
// and keeps the fraction: a full bucket asked for 50 grants 40 and reports a wait of 25 ms.
Bucket::Grant Bucket::take(double now, std::uint32_t wanted) {
  // The first call has no earlier time to refill from. A clock that steps back adds nothing and
  // leaves last_ alone, so no span is credited twice.
  if (seen_ && now > last_) tokens_ = std::min(40.0, tokens_ + (now - last_) * 40.0 / 1000.0);
  if (!seen_ || now > last_) last_ = now;
  seen_ = true;
  double granted = std::floor(std::min(static_cast<double>(wanted), tokens_));
  tokens_ -= granted;
  // Time until one whole token is there, not until the rest of the request could be met.
  double wait = tokens_ < 1 ? (1 - tokens_) * 1000.0 / 40.0 : 0;
  return {saturate<std::uint32_t>(granted), wait};
}

std::optional<std::string_view> status_text(std::string_view code) {
  struct Entry {
    std::string_view code, text;
  };
  static constexpr Entry kTexts[] = {
      {"session.ended", "Buổi học đã kết thúc — bảng chỉ xem"},
      {"perm.waiting", "Tạm chỉ xem — đang chờ máy chủ"},
      {"perm.lost_draft", "Phần bạn vừa vẽ không được lưu"},
      {"perm.changed", "Quyền vừa được người khác đổi — xem lại danh sách"},
      {"sync.unsent", "Có nét chưa gửi"},
      {"sync.offline", "Mất kết nối — bạn vẫn vẽ được, có mạng sẽ tự gửi"},
      {"sync.saving", "Đang lưu…"},
      {"core.reloading", "Đang tải lại bảng…"},
      {"live.cancelled", "Nét của {name} không được lưu"},
      {"ink.brush_new", "Bảng có nét vẽ bằng bút mới — cập nhật app để thấy đúng"},
  };
  for (const Entry& e : kTexts)
    if (e.code == code) return e.text;
  return std::nullopt;
}

// Passing an earlier result as h continues that hash over more data; a size of 0 returns h
// unchanged.
std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t h) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string sample_hash() {
  // A spiral and a zigzag: curves, sharp turns and a still start.
  std::vector<float> spiral, zigzag;
  for (int i = 0; i < 48; ++i) {
    double a = i * 0.3;
    spiral.push_back(static_cast<float>(800 + std::cos(a) * (10 + 4 * i)));
    spiral.push_back(static_cast<float>(450 + std::sin(a) * (10 + 4 * i)));
    zigzag.push_back(static_cast<float>(100 + 7 * i));
    zigzag.push_back(static_cast<float>(i % 4 < 2 ? 200 : 230));
  }
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const auto* pts : {&spiral, &zigzag}) {
    std::vector<float> outline = outline_v1(*pts, 6.0, false);
    h = fnv1a(outline.data(), outline.size() * sizeof(float), h);
    // Without times the finished flag has no effect in pen_ink, so these widths carry no end
    // taper.
    std::vector<std::uint8_t> ink = pen_ink(*pts, {}, true);
    h = fnv1a(ink.data(), ink.size(), h);
    InkShape shape = *pen_shape(*pts, ink);
    h = fnv1a(shape.points.data(), shape.points.size() * sizeof(float), h);
    h = fnv1a(shape.body.data(), shape.body.size() * sizeof(double), h);
  }
  IntXf turn{0, 1'000'000, -1'000'000, 0, 150, -75, 9000, 1'000'000};
  for (std::int64_t v = -40'000; v <= 40'000; v += 12'345) {
    Point64 p = xf_point(v, -v / 3, turn);
    h = fnv1a(&p, sizeof p, h);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  // Fills from the last digit backwards, so leading zeros stay and the text has 16 digits.
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = kHex[h & 15];
  return out;
}

}  // namespace bc
