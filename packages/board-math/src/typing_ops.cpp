/*
 * Decodes a request, calls the converter, the chip maker or the paste classifier, and encodes the
 * answer with the status byte first. The three ops begin with the same context fields, read by one
 * shared function, and check that the request was read properly before they compute or write
 * anything.
 */
#include "typing_ops.hpp"

#include "codes.hpp"
#include "paste.hpp"

namespace bm {

bool read_typing_ctx(bc::Reader& r, TypingCtx& ctx) {
  ctx.grade = r.u32();
  std::uint8_t family = r.u8();
  ctx.label = std::string(r.str());
  ctx.language = r.u8();
  // A family number out of range becomes FAM_OTHER, so it does not make the request malformed.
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

bool op_paste(bc::Reader& r, bc::Writer& w) {
  TypingCtx ctx;
  if (!read_typing_ctx(r, ctx)) return false;
  bool in_formula = r.boolean();
  bool force = r.boolean();
  std::string_view text = r.str();
  std::string_view html = r.str();
  if (!r.done()) return false;
  Pasted p = classify_paste(ctx, in_formula, force, text, html);
  if (p.status == ST_INVALID) {
    w.u8(ST_INVALID);
    w.u8(R_CONTROL_CHAR);
    return true;
  }
  // Other statuses go out alone, with no reason byte after them, unlike ST_INVALID.
  if (p.status != ST_OK) {
    w.u8(p.status);
    return true;
  }
  w.u8(ST_OK);
  // Three flags in one byte: has_math and offer_convert without offer_keep_text give 1 | 4 = 5.
  w.u8(static_cast<std::uint8_t>((p.has_math ? 1 : 0) | (p.offer_keep_text ? 2 : 0) | (p.offer_convert ? 4 : 0)));
  w.u32(static_cast<std::uint32_t>(p.runs.size()));
  for (const PasteRun& run : p.runs) {
    w.u8(run.math ? 1 : 0);
    w.str(run.text);
  }
  return true;
}

}  // namespace bm
