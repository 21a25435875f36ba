/*
 * Splits a long pen stroke into frozen chunk meshes, kept from frame to frame, and a tail mesh
 * built anew. A frame calls begin, then build for its live strokes, then end, which drops the
 * memos that no build has marked as used. Short strokes, other kinds and handle 0 are meshed whole
 * and leave no memo.
 */
#include "live.hpp"

#include <algorithm>

namespace br {

void LiveMeshes::begin() {
  for (auto& [h, m] : memo_) m.used = false;
}

void LiveMeshes::end() {
  std::erase_if(memo_, [](const auto& kv) { return !kv.second.used; });
}

std::vector<std::shared_ptr<const Mesh>> LiveMeshes::build(std::uint32_t h, const MeshInput& in) {
  bool pen = in.kind == kPen || in.kind == kInk;
  if (h == 0 || !pen || in.pts.size() / 2 < kChunkFrom) return {std::make_shared<const Mesh>(build_mesh(in))};
  Centre c = pen_centre(in);
  std::size_t n = c.p.size();
  if (n < 2) return {std::make_shared<const Mesh>(build_mesh(in))};
  Memo& m = memo_[h];
  m.used = true;
  float scale = static_cast<float>(record_scale(in.g));
  // The chunks have colour, scale and start baked in, so a change in one of these discards them
  // all.
  if (m.kind != in.kind || m.size != in.g.size || m.scale != scale || m.x0 != in.pts[0] || m.y0 != in.pts[1] ||
      m.rgba != in.rgba) {
    m = Memo{in.kind, in.g.size, scale, in.pts[0], in.pts[1], in.rgba, {}, {}, true};
  }
  // Points that no later frame moves: before the last kLiveTail source
  // points and, for the pressure-style brush, before the settled index.
  double src_points = static_cast<double>(in.pts.size() / 2);
  std::size_t stable = 0;
  while (stable < n && c.src[stable] < src_points - kLiveTail && c.src[stable] < c.settled) ++stable;
  stable = std::min<std::size_t>(stable, c.tail);
  // A chunk whose end moved (the stroke was reshaped) goes, with every later one.
  std::size_t ok = 0;
  // The end point itself must be stable: with 130 stable points the ends 64 and 128 pass, and 192
  // does not.
  while (ok < m.chunks.size() && (ok + 1) * kChunkPoints < stable && m.ends[ok].x == c.p[(ok + 1) * kChunkPoints].x &&
         m.ends[ok].y == c.p[(ok + 1) * kChunkPoints].y)
    ++ok;
  m.chunks.resize(ok);
  m.ends.resize(ok);
  Paint paint;
  paint.rgba = in.rgba;
  while ((m.chunks.size() + 1) * kChunkPoints < stable) {
    std::size_t k = m.chunks.size();
    Mesh part;
    // Neighbouring chunks share their boundary point, so the stroke has no gap there.
    centre_part(part, c, k * kChunkPoints, (k + 1) * kChunkPoints, paint);
    m.chunks.push_back(std::make_shared<const Mesh>(std::move(part)));
    m.ends.push_back(c.p[(k + 1) * kChunkPoints]);
    ++chunks_built_;
  }
  std::vector<std::shared_ptr<const Mesh>> out(m.chunks.begin(), m.chunks.end());
  Mesh tail;
  centre_part(tail, c, m.chunks.size() * kChunkPoints, c.tail, paint);
  centre_tail(tail, c, in.rgba);
  tail.translucent = true;
  out.push_back(std::make_shared<const Mesh>(std::move(tail)));
  return out;
}

}  // namespace br
