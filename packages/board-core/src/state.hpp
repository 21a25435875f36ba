// The state one handle owns. Every part starts empty; time comes only from
// the arguments of the ops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conditioner.hpp"
#include "gesture.hpp"
#include "ghosts.hpp"
#include "one_euro.hpp"
#include "services.hpp"
#include "state_types.hpp"
#include "view.hpp"

namespace bc {


// The stroke drawn on this machine.
struct OwnLane {
  bool active = false;
  std::string id, page;
  Style style;
  std::vector<float> points;  // x, y pairs
  std::vector<double> times;  // one per point
  double start = 0;           // monotonic time of the first point
  std::size_t sent = 0;       // points already carried by a frame
  double last_frame = 0;
  bool framed = false;
  std::uint32_t frame = 0;
  // Position filter, and the last accepted raw position it was fed.
  OneEuro fx, fy;
  double raw_x = 0, raw_y = 0;
  bool has_pressure = false;
  std::vector<std::uint32_t> pressure;  // 0..1023, one per point when present
  std::vector<std::int32_t> prev_tail;  // last point of the previous frame, tenths
};

struct Perm {
  std::uint32_t mode = 0;
  std::vector<std::string> writers;
  bool has_teachers = false;
  std::vector<std::string> teachers;
};

struct State {
  OwnLane own;
  Ghosts ghosts;
  Perm perm;
  ViewMachine cv;
  XfGesture xf;
  InkCond ic;
  Bucket bucket;
};

}  // namespace bc
