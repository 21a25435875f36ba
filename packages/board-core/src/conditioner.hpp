// The ink conditioner: a mouse on a coarse pointer grid reports positions
// that step from cell to cell; the conditioner estimates the smooth path
// through those cells, holds a sample back briefly while a corner or an
// extremum is still undecided, and hands out points once they are final.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace bc {

class InkCond {
 public:
  enum Hold : std::uint8_t { kNone = 0, kCorner = 1, kExtremum = 2 };

  struct Update {
    std::vector<float> fixed;
    std::vector<double> fixed_t;
    std::vector<float> tail;
    double wake = -1;
  };
  struct End {
    std::vector<float> fixed;
    std::vector<double> fixed_t;
    std::vector<float> settled;
    std::uint32_t samples = 0, kept = 0;
    std::array<float, 3> p95{}, max{};
    std::array<std::uint32_t, 3> n{};
  };

  void begin(double qx, double qy, double x, double y, double t, std::uint32_t min_after);
  bool live() const { return live_; }
  // Samples are x, y, t triples.
  void push(const std::vector<double>& samples, double now, Update& out);
  void tick(double now, Update& out);
  void end(double now, double delta, End& out);
  void cancel() { *this = InkCond{}; }

  // For the tests: the raw samples kept so far.
  std::size_t kept() const { return rt_.size(); }

 private:
  void estimate();
  void pin_plateaus(const std::vector<double>& raw, double qa, std::size_t lo, std::vector<std::uint8_t>& pinned, std::vector<double>& e) const;
  std::size_t window_start() const;
  Hold hold_of(std::size_t i) const;
  bool corner_at(std::size_t i) const;
  bool extremum_at(const std::vector<double>& raw, double qa, std::size_t i) const;
  void mark_hold();
  void fix(double now, bool all);
  void fix_one(double now);
  void emit(std::size_t i);
  void report(Update& out, double now);
  double due_at(std::size_t i) const;

  bool live_ = false;
  double qx_ = 0, qy_ = 0, q_ = 0;
  std::uint32_t min_after_ = 0;
  std::vector<double> rx_, ry_, rt_, ex_, ey_;
  std::vector<std::uint8_t> hold_, pinx_, piny_;
  std::size_t nf_ = 0;
  std::vector<float> emitted_;
  std::vector<double> emitted_t_;
  std::size_t last_emitted_ = 0;  // sample index
  std::size_t handed_ = 0;        // emitted points already handed out
  std::uint32_t received_ = 0;
  std::array<std::vector<double>, 3> waits_;
};

}  // namespace bc
