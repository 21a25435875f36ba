#include "typing_ops.hpp"

#include "codes.hpp"

namespace bm {

bool read_typing_ctx(bc::Reader& r, TypingCtx& ctx) {
  ctx.grade = r.u32();
  std::uint8_t family = r.u8();
  ctx.label = std::string(r.str());
  ctx.language = r.u8();
  ctx.family = family < kFamilyCount ? static_cast<Family>(family) : FAM_OTHER;
  return r.ok();
}

// Keys that are not text (bad UTF-8, control characters) get one answer.
bool op_convert(bc::Reader& r, bc::Writer& w) {
  TypingCtx ctx;
  if (!read_typing_ctx(r, ctx)) return false;
  bool preview = r.u8() == 1;
  std::string_view keys = r.str();
  if (!r.done()) return false;
  Typed t = convert_typing(keys, ctx, preview);
  if (!t.ok) {
    w.u8(ST_INVALID);
    w.u8(R_CONTROL_CHAR);
    return true;
  }
  w.u8(ST_OK);
  w.str(t.latex);
  w.str(t.text);
  return true;
}

bool op_chips(bc::Reader& r, bc::Writer& w) {
  TypingCtx ctx;
  if (!read_typing_ctx(r, ctx)) return false;
  std::string_view keys = r.str();
  if (!r.done()) return false;
  std::vector<std::string> chips = typing_chips(keys, ctx);
  w.u8(ST_OK);
  w.u32(static_cast<std::uint32_t>(chips.size()));
  for (const std::string& c : chips) w.str(c);
  return true;
}

}  // namespace bm
