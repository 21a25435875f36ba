#include "engine.hpp"

#include <string>
#include <vector>

#include "codes.hpp"
#include "metrics.hpp"
#include "parser.hpp"
#include "textform.hpp"
#include "validate.hpp"
#include "wire.hpp"

namespace bm {

namespace {

using bc::Reader;
using bc::Writer;

// Made on first use and never destroyed: the module has no constructors
// or destructors to run, so its exports are called as they are.
std::vector<std::uint8_t>* g_out = nullptr;

std::vector<std::uint8_t>& out() {
  if (g_out == nullptr) g_out = new std::vector<std::uint8_t>();
  return *g_out;
}

constexpr std::size_t kMaxSearchBytes = 256;

// The reply's body is written by an op after the status byte; an op answers
// false when the request is malformed.
using OpFn = bool (*)(Reader&, Writer&);

bool status(Writer& w, std::uint8_t st) {
  w.u8(st);
  return true;
}

bool invalid(Writer& w, std::uint8_t reason) {
  if (reason == R_NONE) return status(w, ST_OK);
  w.u8(ST_INVALID);
  w.u8(reason);
  return true;
}

bool op_version(Reader& r, Writer& w) {
  if (!r.done()) return false;
  w.u8(ST_OK);
  w.u32(kAbiVersion);
  return true;
}

bool op_pack_version(Reader& r, Writer& w) {
  if (!r.done()) return false;
  w.u8(ST_OK);
  w.u32(kPackVersion);
  return true;
}

bool op_validate(Reader& r, Writer& w) {
  std::string_view latex = r.str();
  if (!r.done()) return false;
  return invalid(w, validate_latex(latex));
}

bool op_validate_run(Reader& r, Writer& w) {
  std::string_view latex = r.str();
  std::string_view text = r.str();
  if (!r.done()) return false;
  return invalid(w, validate_run(latex, text));
}

bool op_fallback_text(Reader& r, Writer& w) {
  std::string_view latex = r.str();
  if (!r.done()) return false;
  ParseResult p = parse_latex(latex);
  if (p.status != ST_OK) return status(w, p.status);
  w.u8(ST_OK);
  w.str(text_form(p.tree));
  return true;
}

// Ops whose answer needs the parsed formula first: a formula that does not
// parse says why; the rest of the work is not in this engine yet.
bool parsed_unimplemented(std::string_view latex, Writer& w) {
  ParseResult p = parse_latex(latex);
  if (p.status != ST_OK) return status(w, p.status);
  return status(w, ST_UNIMPLEMENTED);
}

bool op_layout(Reader& r, Writer& w) {
  std::string_view latex = r.str();
  r.i32();
  r.u8();
  if (!r.done()) return false;
  return parsed_unimplemented(latex, w);
}

bool op_speech(Reader& r, Writer& w) {
  r.u8();
  std::string_view latex = r.str();
  if (!r.done()) return false;
  return parsed_unimplemented(latex, w);
}

void typing_context(Reader& r) {
  r.u32();
  r.u8();
  r.str();
  r.u8();
}

void pack_query(Reader& r) {
  r.u32();
  r.u8();
  r.u8();
  r.u8();
}

bool unimplemented(Reader& r, Writer& w) {
  if (!r.ok()) return false;
  return status(w, ST_UNIMPLEMENTED);
}

bool op_convert(Reader& r, Writer& w) {
  typing_context(r);
  r.u8();
  r.str();
  return unimplemented(r, w);
}

bool op_text_line_metrics(Reader& r, Writer& w) {
  r.i32();
  std::uint32_t n = r.u32();
  if (r.ok() && n > 0x10000000u) return false;
  for (std::uint32_t k = 0; k < n && r.ok(); ++k) {
    r.i32();
    r.i32();
  }
  return unimplemented(r, w);
}

bool op_chips(Reader& r, Writer& w) {
  typing_context(r);
  r.str();
  return unimplemented(r, w);
}

bool op_pack(Reader& r, Writer& w) {
  pack_query(r);
  return unimplemented(r, w);
}

bool op_pack_groups(Reader& r, Writer& w) {
  pack_query(r);
  r.u8();
  return unimplemented(r, w);
}

bool op_pack_search(Reader& r, Writer& w) {
  pack_query(r);
  std::string_view text = r.str();
  if (text.size() > kMaxSearchBytes) return false;
  return unimplemented(r, w);
}

bool op_pack_keypad(Reader& r, Writer& w) {
  r.u32();
  return unimplemented(r, w);
}

bool op_paste(Reader& r, Writer& w) {
  typing_context(r);
  r.u8();
  r.u8();
  r.str();
  r.str();
  return unimplemented(r, w);
}

bool op_anything(Reader& r, Writer& w) { return unimplemented(r, w); }

struct Entry {
  std::uint32_t op;
  OpFn fn;
};

constexpr Entry kOps[] = {
    {VERSION, op_version},
    {VALIDATE, op_validate},
    {VALIDATE_RUN, op_validate_run},
    {FALLBACK_TEXT, op_fallback_text},
    {LAYOUT, op_layout},
    {CONVERT, op_convert},
    {TEXT_LINE_METRICS, op_text_line_metrics},
    {RULED_SIZE, op_anything},
    {CHIPS, op_chips},
    {PACK_VERSION, op_pack_version},
    {PACK_STRIP, op_pack},
    {PACK_FREQUENT, op_pack},
    {PACK_STRUCTURE, op_pack},
    {PACK_GROUPS, op_pack_groups},
    {PACK_SEARCH, op_pack_search},
    {PACK_KEYPAD, op_pack_keypad},
    {PASTE, op_paste},
    {SPEECH, op_speech},
};

OpFn find_op(std::uint32_t op) {
  for (const Entry& e : kOps)
    if (e.op == op) return e.fn;
  // Editor sessions, their reserved range and the source box.
  if ((op >= EDIT_OPEN && op <= EDIT_LAST) || (op >= SRC_TO_LATEX && op <= SRC_HOLE)) return op_anything;
  return nullptr;
}

std::uint32_t fnv(std::uint32_t h, std::string_view s) {
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

std::uint32_t call(std::uint32_t op, const std::uint8_t* in, std::size_t len) {
  std::vector<std::uint8_t>& reply = out();
  reply.clear();
  OpFn fn = find_op(op);
  if (fn == nullptr) return kFail;
  static const std::uint8_t kEmpty = 0;
  Reader r(in == nullptr ? &kEmpty : in, in == nullptr ? 0 : len);
  Writer w(reply);
  if (!fn(r, w)) {
    reply.clear();
    return kFail;
  }
  return static_cast<std::uint32_t>(reply.size());
}

const std::uint8_t* out_data() { return out().data(); }
std::size_t out_size() { return out().size(); }

std::uint32_t selftest() {
  static constexpr std::string_view kSamples[] = {
      "x_{1,2}=\\frac{-b\\pm\\sqrt{\\Delta}}{2a}",
      "\\lim_{x\\to 0}\\frac{\\sin x}{x}=1",
      "\\ce{2H2 + O2 -> 2H2O}",
      "\\begin{cases} x+y=3 \\\\ x-y=1 \\end{cases}",
      "\\text{Diện tích } S=\\pi r^2",
  };
  std::uint32_t h = 2166136261u;
  for (std::string_view s : kSamples) {
    h = fnv(h, std::string(1, static_cast<char>(validate_latex(s))));
    ParseResult p = parse_latex(s);
    h = fnv(h, std::string(1, static_cast<char>(p.status)));
    h = fnv(h, text_form(p.tree));
  }
  std::uint32_t m = metrics_digest();
  for (int k = 0; k < 4; ++k) h = (h ^ static_cast<std::uint8_t>(m >> (8 * k))) * 16777619u;
  return h;
}

}  // namespace bm
