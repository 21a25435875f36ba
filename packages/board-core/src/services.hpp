// Small services of a handle: time-windowed sample rings, the token bucket,
// the status texts and the sample hash.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bc {

// (time, value) samples kept for `keep_ms`, at most 4,096.
class Ring {
 public:
  static constexpr std::size_t kMax = 4096;
  // Samples older than keep_ms go, but the newest min_keep always stay.
  explicit Ring(double keep_ms, std::size_t min_keep = 0) : keep_ms_(keep_ms), min_keep_(min_keep) {}
  void add(double now, double value);
  void prune(double now);
  bool empty() const { return values_.empty(); }
  std::size_t size() const { return values_.size(); }
  // The value at index round(p·(count − 1)) of the sorted values.
  double percentile(double p) const;
  double min() const;

 private:
  double keep_ms_;
  std::size_t min_keep_;
  std::vector<double> times_, values_;
};

class Bucket {
 public:
  struct Grant {
    std::uint32_t granted;
    double wait_ms;
  };
  Grant take(double now, std::uint32_t wanted);

 private:
  double tokens_ = 40;
  double last_ = 0;
  bool seen_ = false;
};

// The status text of a code, or nothing for an unknown code.
std::optional<std::string_view> status_text(std::string_view code);

// 64-bit FNV-1a.
std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t h = 0xcbf29ce484222325ull);

// 16 hexadecimal digits of a hash over what the module computes for a
// built-in set of sample strokes.
std::string sample_hash();

}  // namespace bc
