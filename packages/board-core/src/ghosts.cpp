/*
 * Plays out other writers' strokes behind a small delay that hides uneven frame arrival. Incoming
 * frames append points to a ghost, whose play clock is fixed once, when its first frame arrives;
 * each tick then moves the played count forward and writes what differs from what the page was
 * last told. The known, reported and rep_ fields hold that last told state, so whatever hides a
 * ghost must go through unreport, which queues its id for the next tick's reply. Ids in gone_ keep
 * late frames from bringing a finished stroke back.
 */
#include "ghosts.hpp"

#include <algorithm>
#include <cmath>

#include "brush/saturate.hpp"
#include "limits.hpp"
#include "records.hpp"
#include "wire.hpp"

namespace bc {

namespace {

// A ghost this far behind its playout clock catches up instead of jumping.
constexpr double kBehindMs = 60;
constexpr double kCatchUpMs = 100;
constexpr double kCatchUpEndedMs = 33;
constexpr double kFadeMs = 300;
constexpr double kUnsavedAfterEndMs = 3000;
constexpr double kUnsavedSilentMs = 10'000;
constexpr double kRememberMs = 60'000;
constexpr double kPlayingWakeMs = 50;

// A frame without a usable send time still plays, but its delay stays out of the author's ring.
bool has_send_time(double sent) { return std::isfinite(sent) && sent > 0; }

}  // namespace

// The allowance shrinks as the median round trip grows: 100 ms leaves 50, 40 ms or less gives the
// full 80, and 150 or more gives none. With no samples 40 is assumed.
double Ghosts::jitter_cap() const {
  double base = rtt_.empty() ? 40 : rtt_.percentile(0.5);
  double cap = std::clamp(150 - base, 0.0, 80.0);
  // clamp lets a NaN through, since both its comparisons are false.
  return std::isnan(cap) ? 80 : cap;
}

Ghosts::Ghost* Ghosts::find(const std::string& id) {
  for (Ghost& g : ghosts_)
    if (g.id == id) return &g;
  return nullptr;
}

const Ghosts::Author* Ghosts::find_author(const std::string& uid) const {
  for (const Author& a : authors_)
    if (a.uid == uid) return &a;
  return nullptr;
}

// The reference points into authors_, so a later call that erases or appends can invalidate it.
Ghosts::Author& Ghosts::author(const std::string& uid, double now) {
  for (Author& a : authors_)
    if (a.uid == uid) {
      a.seen = now;
      return a;
    }
  if (authors_.size() >= kMaxAuthors) {
    // The author seen least recently loses its delays.
    auto oldest = std::min_element(authors_.begin(), authors_.end(), [](const Author& x, const Author& y) { return x.seen < y.seen; });
    authors_.erase(oldest);
  }
  authors_.push_back(Author{});
  authors_.back().uid = uid;
  authors_.back().seen = now;
  return authors_.back();
}

// Only an id the page knows needs removing. With reported back at 0, a ghost shown again is sent
// from its first point.
void Ghosts::unreport(Ghost& g) {
  if (g.known) removed_.push_back(g.id);
  g.known = false;
  g.reported = 0;
}

// A ghost hidden and shown again between two ticks would otherwise be both drawn and removed by
// the same reply.
void Ghosts::reported_again(const std::string& id) {
  removed_.erase(std::remove(removed_.begin(), removed_.end(), id), removed_.end());
}

// Erasing shifts the later indices, so callers loop from the back or stop after one call. The time
// matters only with remember set, which is why other callers may pass 0.
void Ghosts::forget(std::size_t i, double now, bool remember) {
  unreport(ghosts_[i]);
  if (remember) gone_.emplace_back(ghosts_[i].id, now);
  ghosts_.erase(ghosts_.begin() + static_cast<std::ptrdiff_t>(i));
}

void Ghosts::evict_one() {
  // The ghost that ended earliest, else the one silent the longest.
  std::size_t pick = 0;
  for (std::size_t i = 1; i < ghosts_.size(); ++i) {
    const Ghost& g = ghosts_[i];
    const Ghost& p = ghosts_[pick];
    // An ended ghost goes before a live one, whatever their times.
    if (g.ended != p.ended) {
      if (g.ended) pick = i;
    } else if (g.ended ? g.ended_at < p.ended_at : g.last_frame_at < p.last_frame_at) {
      pick = i;
    }
  }
  if (!ghosts_.empty()) forget(pick, 0, false);
}

// Sets origin so that the first point plays after the allowance, less what this frame has already
// lost on its way. With delays of 50 at the least and 90 at the 95th percentile, a frame delayed
// by 70 gets jitter 40 and late 20, and starts 20 ms from now.
void Ghosts::start_ghost(Ghost& g, const Frame& f, double now, double delay, bool timed) {
  g.uid = f.uid;
  g.page = f.page_id;
  g.style = f.style;
  g.first_arrival = now;
  double jitter = 0, late = 0;
  const Author* a = find_author(f.uid);
  if (a && !a->delays.empty()) {
    const Ring& d = a->delays;
    // Delays count only relative to the smallest one, so a constant offset between the two clocks
    // cancels out.
    double lo = d.min();
    jitter = std::clamp(d.percentile(0.95) - lo, 0.0, jitter_cap());
    if (timed) late = std::clamp(delay - lo, 0.0, 1000.0);
    if (!std::isfinite(late)) late = 0;
  }
  counters_.depth = jitter;
  double t0 = f.t_ms.empty() ? 0 : static_cast<double>(f.t_ms[0]);
  // Subtracting t0 lets a ghost first heard of in mid-stroke start at once instead of waiting out
  // the time before it.
  g.origin = now - late + jitter - t0;
}

void Ghosts::recv(const Frame& f, double now, double wall) {
  counters_.frames += 1;
  bool timed = has_send_time(f.sent_ms);
  double delay = wall - f.sent_ms;
  if (!timed) {
    counters_.legacy += 1;
  } else {
    author(f.uid, now).delays.add(now, delay);
  }
  // This comes after the delay was recorded, so a frame dropped here still informs the author's
  // jitter.
  for (const auto& [id, at] : gone_)
    if (id == f.stroke_id) {
      counters_.dropped_late += 1;
      return;
    }
  Ghost* found = find(f.stroke_id);
  if (!found) {
    if (ghosts_.size() >= kMaxGhosts) evict_one();
    ghosts_.push_back(Ghost{});
    found = &ghosts_.back();
    found->id = f.stroke_id;
    start_ghost(*found, f, now, delay, timed);
  }
  Ghost& g = *found;
  // Duplicates and frames overtaken by a later one are dropped, while a gap in the numbers is
  // accepted. Frame number 0 is exempt from the order test.
  if (g.ended || g.fading || (g.last_frame_no >= 0 && static_cast<std::int64_t>(f.frame) <= g.last_frame_no && f.frame != 0)) {
    counters_.dropped_late += 1;
    return;
  }
  g.last_frame_no = f.frame;
  g.last_frame_at = now;
  g.unsaved = false;
  if (f.page_id != g.page) {
    // The writer moved to another page: what was shown of it goes.
    unreport(g);
    g.page = f.page_id;
  }
  if (!f.style.color.empty()) g.style = f.style;
  // Delta-coded tenths, each frame's first point absolute. The sums are
  // exact (a record holds under 2^30 values of at most 2^31 each); what
  // lies beyond the largest stored coordinate is drawn on it.
  std::int64_t px = 0, py = 0;
  std::size_t given = f.points.size() / 2;
  bool times = f.t_ms.size() == given;
  // The stored count never passes kMaxGhostPoints, so the subtraction cannot wrap.
  std::size_t n = std::min(given, kMaxGhostPoints - g.t.size());
  // Without one time per point, the whole frame is stamped with its arrival and is due at once.
  double arrival_t = now - g.origin;
  for (std::size_t i = 0; i < n; ++i) {
    px += f.points[2 * i];
    py += f.points[2 * i + 1];
    g.pts.push_back(static_cast<float>(static_cast<double>(clamp_tenths(px)) / 10));
    g.pts.push_back(static_cast<float>(static_cast<double>(clamp_tenths(py)) / 10));
    double t = times ? static_cast<double>(f.t_ms[i]) : arrival_t;
    // Times must not decrease, because advance stops at the first point not yet due: 110 after 120
    // is stored as 120.
    if (!g.t.empty()) t = std::max(t, g.t.back());
    g.t.push_back(t);
  }
  // Measures how far the first new point was past its play time on arrival: origin 1000, t 50 and
  // now 1080 give 30.
  if (n > 0) lateness_.add(now, std::max(0.0, now - play_time(g, g.t.size() - n)));
  if (f.end) {
    g.ended = true;
    g.ended_at = now;
  }
}

// An id with no ghost is remembered too, so frames that arrive after the commit do not start one.
void Ghosts::commit(const std::string& id, double now) {
  for (std::size_t i = 0; i < ghosts_.size(); ++i)
    if (ghosts_[i].id == id) return forget(i, now, true);
  gone_.emplace_back(id, now);
}

// The ghost stays until tick has faded it out. A second cancel does not restart the fade.
void Ghosts::cancel(const std::string& id, double now) {
  Ghost* g = find(id);
  if (!g || g->fading) return;
  g->fading = true;
  g->fade_start = now;
  if (g->page == viewed_) cancelled_.push_back(g->uid);
}

void Ghosts::revoke(const std::string& uid, double now) {
  for (std::size_t i = ghosts_.size(); i-- > 0;)
    if (ghosts_[i].uid == uid) forget(i, now, true);
}

// The ids are not remembered, so a stroke still being drawn reappears with its next frame.
void Ghosts::clear_page(const std::string& page) {
  for (std::size_t i = ghosts_.size(); i-- > 0;)
    if (ghosts_[i].page == page) forget(i, 0, false);
}

void Ghosts::clear_all() {
  for (Ghost& g : ghosts_) unreport(g);
  ghosts_.clear();
}

// Ghosts of other pages keep playing unseen, so on return they are sent whole up to the current
// point.
void Ghosts::view_page(const std::string& page) {
  if (page == viewed_) return;
  for (Ghost& g : ghosts_) unreport(g);
  viewed_ = page;
}

void Ghosts::rtt(double now, double ms) {
  if (std::isfinite(ms) && ms >= 0) rtt_.add(now, ms);
}

// Moves played towards the number of points whose play time has passed. If the next one is over 60
// ms late, the backlog is spread over catch_ms: with 10 points due at the start one shows at once,
// and with 12 due after 50 of 100 ms six do.
void Ghosts::advance(Ghost& g, double now) {
  std::size_t n = g.t.size();
  std::size_t due = g.played;
  while (due < n && play_time(g, due) <= now) ++due;
  if (due <= g.played) return;
  if (!g.catching && now - play_time(g, g.played) > kBehindMs) {
    g.catching = true;
    g.catch_start = now;
    g.catch_from = g.played;
    g.catch_ms = g.ended ? kCatchUpEndedMs : kCatchUpMs;
    counters_.catchups += 1;
  }
  if (g.catching) {
    double k = std::min(1.0, (now - g.catch_start) / g.catch_ms);
    // The first point shows at once; the rest follow over the catch-up time.
    auto step = saturate<std::size_t>(std::ceil(k * static_cast<double>(due - g.catch_from)));
    auto target = g.catch_from + std::max<std::size_t>(1, step);
    g.played = std::max(g.played, std::min(target, due));
    if (k >= 1) g.catching = false;
  } else {
    g.played = due;
  }
}

// The wake value is the time in ms until the next useful tick, 0 for at once and -1 when no ghost
// on the viewed page needs one.
void Ghosts::tick(double now, Writer& w) {
  gone_.erase(std::remove_if(gone_.begin(), gone_.end(), [&](const auto& e) { return now - e.second > kRememberMs; }), gone_.end());
  double wake = -1;
  auto want = [&](double ms) { wake = wake < 0 ? std::max(0.0, ms) : std::min(wake, std::max(0.0, ms)); };
  // Expired fades are removed before the deltas are written, so their ids leave in this same
  // reply.
  for (std::size_t i = ghosts_.size(); i-- > 0;) {
    Ghost& g = ghosts_[i];
    if (g.fading && now - g.fade_start >= kFadeMs) {
      forget(i, now, true);
      continue;
    }
    if (!g.unsaved && ((g.ended && now - g.ended_at >= kUnsavedAfterEndMs) || now - g.last_frame_at >= kUnsavedSilentMs))
      g.unsaved = true;
    advance(g, now);
    if (g.page != viewed_) continue;
    if (g.fading || g.catching) want(0);
    else if (g.played < g.t.size()) want(std::min(kPlayingWakeMs, play_time(g, g.played) - now));
    if (!g.unsaved) {
      if (g.ended) want(g.ended_at + kUnsavedAfterEndMs - now);
      else want(g.last_frame_at + kUnsavedSilentMs - now);
    }
  }
  w.f64(wake);
  // Deltas: counted first, written after.
  std::uint32_t count = 0;
  // The count precedes the entries, so this test and the one in the writing loop must stay
  // identical or the reader loses its place.
  for (Ghost& g : ghosts_) {
    if (g.page != viewed_) continue;
    float alpha = g.fading ? static_cast<float>(std::clamp(1 - (now - g.fade_start) / kFadeMs, 0.0, 1.0)) : 1.0f;
    bool changed = !g.known || g.played > g.reported || alpha != g.rep_alpha || g.unsaved != g.rep_unsaved || g.fading != g.rep_fading;
    if (changed && (g.known || g.played > 0)) ++count;
  }
  w.u32(count);
  for (Ghost& g : ghosts_) {
    if (g.page != viewed_) continue;
    float alpha = g.fading ? static_cast<float>(std::clamp(1 - (now - g.fade_start) / kFadeMs, 0.0, 1.0)) : 1.0f;
    bool changed = !g.known || g.played > g.reported || alpha != g.rep_alpha || g.unsaved != g.rep_unsaved || g.fading != g.rep_fading;
    // A ghost is first shown with its first point.
    if (!changed || (!g.known && g.played == 0)) continue;
    bool fresh = !g.known;
    w.str(g.id);
    w.u8(static_cast<std::uint8_t>((fresh ? 1 : 0) | (g.unsaved ? 2 : 0) | (g.fading ? 4 : 0)));
    if (fresh) {
      w.str(g.uid);
      write_style(w, g.style);
      reported_again(g.id);
    }
    w.f32(alpha);
    // The page appends from this point index: going from 3 to 5 played points writes 3, then 4,
    // then floats 6 to 9.
    w.u32(static_cast<std::uint32_t>(g.reported));
    w.u32(static_cast<std::uint32_t>(2 * (g.played - g.reported)));
    for (std::size_t i = 2 * g.reported; i < 2 * g.played; ++i) w.f32(g.pts[i]);
    g.known = true;
    g.reported = g.played;
    g.rep_alpha = alpha;
    g.rep_unsaved = g.unsaved;
    g.rep_fading = g.fading;
  }
  w.strs(removed_);
  w.strs(cancelled_);
  removed_.clear();
  cancelled_.clear();
}

void Ghosts::stats(double now, Writer& w) {
  rtt_.prune(now);
  lateness_.prune(now);
  w.u32(counters_.frames);
  w.u32(counters_.legacy);
  w.u32(counters_.catchups);
  w.u32(counters_.dropped_late);
  w.f64(lateness_.percentile(0.5));
  w.f64(lateness_.percentile(0.99));
  // This is the allowance given to the ghost started last, while the next value is the current
  // cap.
  w.f64(counters_.depth);
  w.f64(jitter_cap());
  w.f64(rtt_.empty() ? 40 : rtt_.percentile(0.5));
  w.u32(static_cast<std::uint32_t>(ghosts_.size()));
}

}  // namespace bc
