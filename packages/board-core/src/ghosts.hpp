// Others' strokes while they are drawn: frames that arrived are played out
// through a jitter buffer sized from each author's frame delays, and only
// what changed since the last tick is handed to the page.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "services.hpp"
#include "state_types.hpp"

namespace bc {

struct Frame;
class Writer;

struct LaneCounters {
  std::uint32_t frames = 0, legacy = 0, catchups = 0, dropped_late = 0;
  double depth = 0;  // the last jitter allowance
};

class Ghosts {
 public:
  static constexpr std::size_t kMaxGhosts = 512;
  static constexpr std::size_t kMaxAuthors = 256;

  void recv(const Frame& f, double now, double wall);
  void commit(const std::string& id, double now);
  void cancel(const std::string& id, double now);
  void revoke(const std::string& uid, double now);
  void clear_page(const std::string& page);
  void clear_all();
  void view_page(const std::string& page);
  void rtt(double now, double ms);
  // The TICK reply: wake, deltas, removed ids, cancelled uids.
  void tick(double now, Writer& w);
  void stats(double now, Writer& w);

  std::size_t size() const { return ghosts_.size(); }
  std::size_t authors() const { return authors_.size(); }

 private:
  struct Ghost {
    std::string id, uid, page;
    Style style;
    std::vector<float> pts;  // x, y pairs in board units
    std::vector<double> t;   // ms since the writer's pen-down, one per point
    double first_arrival = 0, origin = 0;  // play time of t = 0 on our clock
    double last_frame_at = 0, ended_at = 0;
    bool ended = false;
    std::int64_t last_frame_no = -1;
    std::size_t played = 0;
    bool catching = false;
    double catch_start = 0, catch_ms = 0;
    std::size_t catch_from = 0;
    bool fading = false;
    double fade_start = 0;
    bool unsaved = false;
    // What the page was last told.
    bool known = false;
    std::size_t reported = 0;
    float rep_alpha = 1;
    bool rep_unsaved = false, rep_fading = false;
  };
  struct Author {
    std::string uid;
    Ring delays{3000, 100};
    double seen = 0;
  };

  double play_time(const Ghost& g, std::size_t i) const { return g.origin + g.t[i]; }
  double jitter_cap() const;
  void start_ghost(Ghost& g, const Frame& f, double now, double delay, bool timed);
  Author& author(const std::string& uid, double now);
  void evict_one();
  // Plain vectors, searched in order: a few hundred entries at most, and
  // far less code in the module than tree or hash maps.
  Ghost* find(const std::string& id);
  const Author* find_author(const std::string& uid) const;
  void forget(std::size_t i, double now, bool remember);
  void unreport(Ghost& g);
  void reported_again(const std::string& id);
  void advance(Ghost& g, double now);

  std::vector<Ghost> ghosts_;
  std::vector<Author> authors_;
  std::vector<std::pair<std::string, double>> gone_;  // committed ids, when
  std::vector<std::string> removed_, cancelled_;
  std::string viewed_;
  Ring rtt_{10'000};
  Ring lateness_{30'000};
  LaneCounters counters_;
};

}  // namespace bc
