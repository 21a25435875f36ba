// Least-squares cubic Bézier fitting of a run of samples (Schneider's
// algorithm: chord-length parameters, Newton reparameterisation, splitting
// at the worst sample).
#pragma once

#include <cstddef>
#include <vector>

namespace bc {

struct Vec {
  double x = 0, y = 0;
};

struct Cubic {
  Vec p0, p1, p2, p3;
};

struct FitLimits {
  double accept = 1;  // largest sample distance of a fit that is kept
  double improve = 4;  // below this the parameters are improved first
  int newton = 6;      // improvement rounds
};

// Fits d[0..count-1] with cubics appended to out. `t1` points from the
// first sample into the run, `t2` from the last sample back into it; both
// unit length.
void fit_cubics(const Vec* d, std::size_t count, Vec t1, Vec t2, const FitLimits& lim, std::vector<Cubic>& out);

Vec bezier_at(const Cubic& c, double t);

}  // namespace bc
