/*
 * Serves numbered requests over byte buffers: an op code picks a handler from a table, and the
 * handler reads its arguments from a Reader and writes a status byte and a body into the one
 * shared reply buffer. Each call starts by clearing that buffer, so a reply has to be used or
 * copied before the next call. Handlers test that the request ended as expected before they write.
 * A malformed request makes the call return kFail with an empty reply, while trouble with the
 * formula itself travels inside a successful reply as a status code.
 */
#include "engine.hpp"

#include <string>
#include <vector>

#include "codes.hpp"
#include "layout.hpp"
#include "metrics.hpp"
#include "edit_ops.hpp"
#include "pack_ops.hpp"
#include "typing_ops.hpp"
#include "parser.hpp"
#include "source_box.hpp"
#include "speech.hpp"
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

// Access goes through here rather than through g_out, which stays null until the first use;
// out_data and out_size may run before any call.
std::vector<std::uint8_t>& out() {
  if (g_out == nullptr) g_out = new std::vector<std::uint8_t>();
  return *g_out;
}

// The reply's body is written by an op after the status byte; an op answers
// false when the request is malformed.
using OpFn = bool (*)(Reader&, Writer&);

bool status(Writer& w, std::uint8_t st) {
  w.u8(st);
  return true;
}

// The reply is one byte for R_NONE and two for any other reason, so a reader looks at the status
// before it expects a reason.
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
  // A formula that does not parse is still a well-formed request: the reply is the lone status
  // byte, with no string after it.
  if (p.status != ST_OK) return status(w, p.status);
  w.u8(ST_OK);
  w.str(text_form(p.tree));
  return true;
}

bool op_layout(Reader& r, Writer& w) {
  std::string_view latex = r.str();
  // Any 32-bit size is accepted here, because layout_tree clamps it to its own range.
  std::int32_t size = r.i32();
  std::uint8_t flags = r.u8();
  if (!r.done()) return false;
  ParseResult p = parse_latex(latex);
  if (p.status != ST_OK) return status(w, p.status);
  w.u8(ST_OK);
  write_layout(layout_tree(p.tree, size, flags), w);
  return true;
}

bool op_speech(Reader& r, Writer& w) {
  std::uint8_t lang = r.u8();
  std::string_view latex = r.str();
  if (!r.done()) return false;
  ParseResult p = parse_latex(latex);
  if (p.status != ST_OK) return status(w, p.status);
  w.u8(ST_OK);
  // A language code other than LANG_EN is read as LANG_VI and does not fail the request.
  w.str(speech_of(p.tree, lang == LANG_EN ? LANG_EN : LANG_VI));
  return true;
}

// Both directions take one string and give one string. The two wrappers below fix the flag, since
// an OpFn has no third parameter.
bool op_src_convert(Reader& r, Writer& w, bool to_latex) {
  std::string_view s = r.str();
  if (!r.done()) return false;
  w.u8(ST_OK);
  w.str(to_latex ? source_to_latex(s) : source_from_latex(s));
  return true;
}

bool op_src_to_latex(Reader& r, Writer& w) { return op_src_convert(r, w, true); }
bool op_src_from_latex(Reader& r, Writer& w) { return op_src_convert(r, w, false); }

// The shared reply of the key and insert ops. The status is ST_OK even when the edit was not
// handled; the boolean tells the two apart.
void write_edit(Writer& w, const SourceEdit& e) {
  w.u8(ST_OK);
  w.boolean(e.handled);
  w.str(e.source);
  w.u32(e.a);
  w.u32(e.b);
}

bool op_src_key(Reader& r, Writer& w) {
  std::string_view s = r.str();
  // Declarators are initialised left to right, so a is read before b. As arguments of one function
  // call the two reads would have no fixed order.
  std::uint32_t a = r.u32(), b = r.u32();
  std::string_view key = r.str();
  if (!r.done()) return false;
  write_edit(w, source_key(s, a, b, key));
  return true;
}

bool op_src_insert(Reader& r, Writer& w) {
  std::string_view s = r.str();
  std::uint32_t a = r.u32(), b = r.u32();
  std::string_view latex = r.str();
  if (!r.done()) return false;
  write_edit(w, source_insert(s, a, b, latex));
  return true;
}

bool op_src_check(Reader& r, Writer& w) {
  std::string_view s = r.str();
  if (!r.done()) return false;
  // Issues found in the source are the answer, not an error, so the status is ST_OK and a count of
  // 0 means there were none.
  std::vector<SourceIssue> issues = source_check(s);
  w.u8(ST_OK);
  w.u32(static_cast<std::uint32_t>(issues.size()));
  for (const SourceIssue& i : issues) {
    w.u8(i.code);
    w.u32(i.at);
    w.str(i.arg);
  }
  return true;
}

bool op_src_hole(Reader& r, Writer& w) {
  std::string_view s = r.str();
  std::uint32_t k = r.u32();
  if (!r.done()) return false;
  // Zeroed because both are written to the reply even when no hole is found.
  std::uint32_t a = 0, b = 0;
  bool found = source_hole(s, k, a, b);
  w.u8(ST_OK);
  w.boolean(found);
  w.u32(a);
  w.u32(b);
  return true;
}


// Tests ok() and not done(): the arguments are left unread, so remaining bytes are expected here.
bool unimplemented(Reader& r, Writer& w) {
  if (!r.ok()) return false;
  return status(w, ST_UNIMPLEMENTED);
}


bool op_text_line_metrics(Reader& r, Writer& w) {
  std::int32_t size = r.i32();
  std::uint32_t n = r.u32();
  // A run takes two 4-byte values, so with 20 bytes left at most 2 runs fit. Checking before the
  // reserve keeps a huge claimed count from allocating memory, and dividing avoids the overflow
  // that n * 8 could have.
  if (!r.ok() || n > r.left() / 8) return false;
  std::vector<std::int32_t> runs;
  runs.reserve(static_cast<std::size_t>(n) * 2);
  for (std::uint32_t k = 0; k < n; ++k) {
    runs.push_back(r.i32());
    runs.push_back(r.i32());
  }
  if (!r.done()) return false;
  std::int32_t height = 0, baseline = 0;
  text_line_metrics(size, runs, height, baseline);
  w.u8(ST_OK);
  w.i32(height);
  w.i32(baseline);
  return true;
}

bool op_ruled_size(Reader& r, Writer& w) {
  if (!r.done()) return false;
  w.u8(ST_OK);
  w.i32(ruled_size());
  return true;
}



bool op_anything(Reader& r, Writer& w) { return unimplemented(r, w); }

struct Entry {
  std::uint32_t op;
  OpFn fn;
};

// Searched from the top, so the order matters only if an op code were listed twice: the first
// entry would win.
constexpr Entry kOps[] = {
    {VERSION, op_version},
    {VALIDATE, op_validate},
    {VALIDATE_RUN, op_validate_run},
    {FALLBACK_TEXT, op_fallback_text},
    {LAYOUT, op_layout},
    {CONVERT, op_convert},
    {TEXT_LINE_METRICS, op_text_line_metrics},
    {RULED_SIZE, op_ruled_size},
    {CHIPS, op_chips},
    {PACK_VERSION, op_pack_version},
    {PACK_STRIP, op_pack_strip},
    {PACK_FREQUENT, op_pack_frequent},
    {PACK_STRUCTURE, op_pack_structure},
    {PACK_GROUPS, op_pack_groups},
    {PACK_SEARCH, op_pack_search},
    {PACK_KEYPAD, op_pack_keypad},
    {PASTE, op_paste},
    {SPEECH, op_speech},
    {EDIT_OPEN, op_edit_open},
    {EDIT_EXEC, op_edit_exec},
    {EDIT_CLOSE, op_edit_close},
    {EDIT_VARIABLES, op_edit_variables},
    {EDIT_SUBSTITUTE, op_edit_substitute},
    {EDIT_OUTPUT, op_edit_output},
    {SRC_TO_LATEX, op_src_to_latex},
    {SRC_FROM_LATEX, op_src_from_latex},
    {SRC_KEY, op_src_key},
    {SRC_INSERT, op_src_insert},
    {SRC_CHECK, op_src_check},
    {SRC_HOLE, op_src_hole},
};

// The table is tried before the range, so an editor op with its own entry reaches its handler and
// the other codes in the range answer ST_UNIMPLEMENTED. Codes outside both give null, which call
// turns into kFail.
OpFn find_op(std::uint32_t op) {
  for (const Entry& e : kOps)
    if (e.op == op) return e.fn;
  // Editor sessions and their reserved range.
  if (op >= EDIT_OPEN && op <= EDIT_LAST) return op_anything;
  return nullptr;
}

// Takes the running hash so that calls can be chained. The bytes are read as unsigned char,
// because a sign-extended byte of 0x80 or above would also flip the upper bits of the hash.
std::uint32_t fnv(std::uint32_t h, std::string_view s) {
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

std::uint32_t call(std::uint32_t op, const std::uint8_t* in, std::size_t len) {
  std::vector<std::uint8_t>& reply = out();
  // Cleared before the lookup, so an unknown op leaves an empty reply and not the previous one.
  reply.clear();
  OpFn fn = find_op(op);
  if (fn == nullptr) return kFail;
  static const std::uint8_t kEmpty = 0;
  // A null input counts as an empty request whatever len says, and the Reader still gets a real
  // address.
  Reader r(in == nullptr ? &kEmpty : in, in == nullptr ? 0 : len);
  Writer w(reply);
  if (!fn(r, w)) {
    // Drops anything the op wrote before it failed, so out_size is 0 after kFail.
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
  // Mixes the digest low byte first by shifting, so the result does not depend on the machine's
  // byte order: 0x01020304 goes in as 4, 3, 2, 1.
  for (int k = 0; k < 4; ++k) h = (h ^ static_cast<std::uint8_t>(m >> (8 * k))) * 16777619u;
  return h;
}

}  // namespace bm
