// The state one handle owns. Every part starts empty; time comes only from
// the arguments of the ops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gesture.hpp"
#include "services.hpp"
#include "view.hpp"

namespace bc {

struct Style {
  std::uint32_t kind = 0;
  std::string color;
  std::uint32_t size = 0;
  std::uint32_t brush = 0;
};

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
};

struct Conditioner {
  bool live = false;
  std::vector<double> samples;  // x, y, t triples, all fixed
  std::size_t reported = 0;     // fixed samples already handed out
  double last_t = 0;
  std::uint32_t received = 0;
};

struct Perm {
  std::uint32_t mode = 0;
  std::vector<std::string> writers;
  bool has_teachers = false;
  std::vector<std::string> teachers;
};

struct Counters {
  std::uint32_t frames = 0, legacy = 0, catchups = 0, dropped_late = 0;
  double depth = 0;
};

struct State {
  OwnLane own;
  std::string viewed_page;
  Counters counters;
  Ring rtt{10'000};
  Ring lateness{30'000};
  Perm perm;
  ViewMachine cv;
  XfGesture xf;
  Conditioner ic;
  Bucket bucket;
};

}  // namespace bc
