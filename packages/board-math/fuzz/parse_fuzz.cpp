// The parser and the text form on arbitrary LaTeX (valid or not): besides
// crashes, sanitizer reports and stack overflows it checks that every
// status is a defined one, that the tree stays within its limits and that an
// accepted tree is one its readers can walk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "codes.hpp"
#include "engine.hpp"
#include "parser.hpp"
#include "textform.hpp"
#include "tree_check.hpp"
#include "wire.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view latex(reinterpret_cast<const char*>(data), size);
  bm::ParseResult p = bm::parse_latex(latex);
  if (p.status > bm::ST_TOO_MANY_NODES) std::abort();
  if (p.tree.nodes.size() > bm::kMaxNodes) std::abort();
  if (p.status == bm::ST_OK) {
    if (!bm::tree_well_formed(p.tree)) std::abort();
    (void)bm::text_form(p.tree);
  }

  std::vector<std::uint8_t> req;
  bc::Writer w(req);
  w.str(latex);
  for (std::uint32_t op : {bm::FALLBACK_TEXT, bm::SPEECH}) {
    if (op == bm::SPEECH) {
      req.insert(req.begin(), 0);
    }
    std::uint32_t n = bm::call(op, req.data(), req.size());
    if (n == bm::kFail || n == 0) std::abort();
    if (bm::out_data()[0] != p.status) std::abort();
  }
  return 0;
}
