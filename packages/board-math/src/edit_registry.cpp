// The live editor sessions: at most 8, the one unused longest evicted.
#include "edit_internal.hpp"

namespace bm {

namespace {

// Made on first use: the module runs no constructors.
struct Registry {
  std::vector<Session> live;
  std::uint32_t next_handle = 1;
  // Counts opens and finds. Stamping it into used makes the smallest used mark the session left
  // alone longest.
  std::uint64_t clock = 0;
};
Registry* g_reg = nullptr;
Registry& reg() {
  if (g_reg == nullptr) g_reg = new Registry();
  return *g_reg;
}

}  // namespace

// The pointer goes into the vector, so it holds only until the next open or close moves the
// elements. LaTeX that fails edit::valid still opens a session, empty and with the notice
// "invalid".
Session* open_session(const TypingCtx& ctx, std::int32_t size, std::uint8_t flags, std::string_view latex) {
  Registry& g = reg();
  if (g.live.size() >= kMaxSessions) {
    std::size_t oldest = 0;
    for (std::size_t k = 1; k < g.live.size(); ++k)
      if (g.live[k].used < g.live[oldest].used) oldest = k;
    g.live.erase(g.live.begin() + static_cast<std::ptrdiff_t>(oldest));
  }
  Session s;
  s.handle = g.next_handle++;
  // After the largest 32-bit value the counter would come round to 0; it goes on at 1, so 0 is not
  // given out as a handle.
  if (g.next_handle == 0) g.next_handle = 1;
  s.used = ++g.clock;
  s.ctx = ctx;
  s.size = size;
  s.flags = flags;
  const bool ok = edit::valid(latex);
  s.st.latex = ok ? std::string(latex) : std::string();
  if (!ok) s.notice = "invalid";
  g.live.push_back(std::move(s));
  return &g.live.back();
}

Session* find_session(std::uint32_t handle) {
  Registry& g = reg();
  for (Session& s : g.live) {
    if (s.handle == handle) {
      // Finding a session counts as using it and puts off its eviction.
      s.used = ++g.clock;
      return &s;
    }
  }
  return nullptr;
}

void close_session(std::uint32_t handle) {
  std::erase_if(reg().live, [&](const Session& s) { return s.handle == handle; });
}

std::size_t live_sessions() { return reg().live.size(); }

}  // namespace bm
