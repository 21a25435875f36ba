/*
 * Turns editor requests into calls on a session and writes the replies. Opening creates a session
 * and returns its handle, which later requests name. Open, exec and output all answer with the
 * full record from write_output, so the page can redraw from any of them. Fields are checked
 * before a status is written, and a malformed request returns false with an empty reply. An
 * unknown handle gets ST_NO_SESSION alone, except on close, which answers ST_OK either way.
 */
#include "edit_ops.hpp"

#include "codes.hpp"
#include "edit_session.hpp"
#include "typing_ops.hpp"

namespace bm {

namespace {

Session* session_of(bc::Reader& r) { return find_session(r.u32()); }

}  // namespace

bool op_edit_open(bc::Reader& r, bc::Writer& w) {
  TypingCtx ctx;
  if (!read_typing_ctx(r, ctx)) return false;
  std::int32_t size = r.i32();
  std::uint8_t flags = r.u8();
  std::string_view latex = r.str();
  if (!r.done()) return false;
  Session* s = open_session(ctx, size, flags, latex);
  w.u8(ST_OK);
  w.u32(s->handle);
  write_output(*s, w);
  return true;
}

bool op_edit_exec(bc::Reader& r, bc::Writer& w) {
  std::uint32_t handle = r.u32();
  // Tests ok() and not done(), because the command's own fields still follow; exec_command reads
  // them and checks the end.
  if (!r.ok()) return false;
  Session* s = find_session(handle);
  if (s == nullptr) {
    w.u8(ST_NO_SESSION);
    return true;
  }
  if (!exec_command(*s, r)) return false;
  w.u8(ST_OK);
  write_output(*s, w);
  return true;
}

bool op_edit_close(bc::Reader& r, bc::Writer& w) {
  std::uint32_t handle = r.u32();
  if (!r.done()) return false;
  close_session(handle);
  w.u8(ST_OK);
  return true;
}

bool op_edit_variables(bc::Reader& r, bc::Writer& w) {
  Session* s = session_of(r);
  if (!r.done()) return false;
  if (s == nullptr) {
    w.u8(ST_NO_SESSION);
    return true;
  }
  std::vector<std::string> vars = session_variables(*s);
  w.u8(ST_OK);
  w.u32(static_cast<std::uint32_t>(vars.size()));
  for (const std::string& v : vars) w.str(v);
  return true;
}

bool op_edit_substitute(bc::Reader& r, bc::Writer& w) {
  std::uint32_t handle = r.u32();
  std::uint32_t n = r.u32();
  // A name and a value take at least 8 bytes together, so an impossible count is refused before
  // the loop: with 20 bytes left, 3 pairs fail since 20 / 8 is 2.
  if (!r.ok() || n > r.left() / 8) return false;
  std::vector<std::pair<std::string, std::string>> values;
  for (std::uint32_t k = 0; k < n; ++k) {
    std::string name(r.str());
    std::string value(r.str());
    values.emplace_back(std::move(name), std::move(value));
  }
  if (!r.done()) return false;
  Session* s = find_session(handle);
  if (s == nullptr) {
    w.u8(ST_NO_SESSION);
    return true;
  }
  w.u8(ST_OK);
  w.str(substitute(s->st.latex, values));
  return true;
}

bool op_edit_output(bc::Reader& r, bc::Writer& w) {
  std::uint32_t handle = r.u32();
  if (!r.done()) return false;
  Session* s = find_session(handle);
  if (s == nullptr) {
    w.u8(ST_NO_SESSION);
    return true;
  }
  w.u8(ST_OK);
  write_output(*s, w);
  return true;
}

}  // namespace bm
