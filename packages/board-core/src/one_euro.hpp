// The One-Euro filter over one axis: little smoothing when the pen moves
// fast (no lag), more when it creeps (no hand tremor).
#pragma once

#include <cmath>

namespace bc {

class OneEuro {
 public:
  static constexpr double kMinCutoffHz = 5;
  static constexpr double kBeta = 0.1;
  static constexpr double kDerivCutoffHz = 8;
  static constexpr double kMinStepS = 0.001;

  void reset(double x) {
    x_ = x;
    dx_ = 0;
  }

  double filter(double x, double dt_s) {
    double dt = std::fmax(dt_s, kMinStepS);
    double dx = (x - x_) / dt;
    dx_ += alpha(kDerivCutoffHz, dt) * (dx - dx_);
    double cutoff = kMinCutoffHz + kBeta * std::fabs(dx_);
    x_ += alpha(cutoff, dt) * (x - x_);
    return x_;
  }

 private:
  static double alpha(double cutoff_hz, double dt) {
    double tau = 1 / (2 * 3.141592653589793 * cutoff_hz);
    return 1 / (1 + tau / dt);
  }

  double x_ = 0, dx_ = 0;
};

}  // namespace bc
