// LAYOUT on arbitrary LaTeX at arbitrary sizes and flags: besides crashes,
// sanitizer reports and stack overflows it checks that the reply is the
// parse status or a whole layout record, and that boxes are not negative.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "codes.hpp"
#include "engine.hpp"
#include "layout.hpp"
#include "parser.hpp"
#include "wire.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  std::int32_t font = static_cast<std::int32_t>(data[0] | (data[1] << 8) | (data[2] << 16)) + 1;
  std::uint8_t flags = data[3] & 7;
  std::string_view latex(reinterpret_cast<const char*>(data + 4), size - 4);
  bm::ParseResult p = bm::parse_latex(latex);

  std::vector<std::uint8_t> req;
  bc::Writer w(req);
  w.str(latex);
  w.i32(font);
  w.u8(flags);
  std::uint32_t n = bm::call(bm::LAYOUT, req.data(), req.size());
  if (n == bm::kFail || n == 0) std::abort();
  if (bm::out_data()[0] != p.status) std::abort();
  if (p.status != bm::ST_OK) return 0;
  if (n < 1 + 1 + 7 * 4 + 8 + 4 * 4) std::abort();
  bm::Layout l = bm::layout_tree(p.tree, font, flags);
  if (l.box.w < 0 || l.box.asc < 0 || l.box.desc < 0) std::abort();
  if ((l.flags & bm::LR_HAS_RAW) != (p.tree.has_raw ? bm::LR_HAS_RAW : 0)) std::abort();
  return 0;
}
