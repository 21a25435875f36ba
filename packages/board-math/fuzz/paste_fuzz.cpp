// Paste on arbitrary text and HTML: no crash, one of the defined answers,
// every reply well formed and every formula run one the engine takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "codes.hpp"
#include "engine.hpp"
#include "validate.hpp"
#include "wire.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // Splits the bytes after the first two into text and HTML. The remainder is at most size - 2, so
  // cut stays between 2 and size: with size 10 and data[1] = 20 it is 2 + 20 % 9 = 4, giving 2
  // bytes of text and 6 of HTML.
  std::size_t cut = 2 + (size > 2 ? data[1] % (size - 1) : 0);
  if (cut > size) cut = size;
  std::string_view text(reinterpret_cast<const char*>(data + 2), cut - 2);
  std::string_view html(reinterpret_cast<const char*>(data + cut), size - cut);
  std::vector<std::uint8_t> req;
  bc::Writer w(req);
  w.u32(data[0] % 14);
  w.u8(data[0] % 7);
  w.str("Toán");
  w.u8(0);
  w.u8(data[1] & 1);
  w.u8((data[1] >> 1) & 1);
  w.str(text);
  w.str(html);
  std::uint32_t n = bm::call(bm::PASTE, req.data(), req.size());
  if (n == bm::kFail) std::abort();
  bc::Reader r(bm::out_data(), n);
  std::uint8_t st = r.u8();
  // A refusal carries exactly one reason byte, and a control character is the only reason accepted
  // here.
  if (st == bm::ST_INVALID) {
    if (r.u8() != bm::R_CONTROL_CHAR || !r.done()) std::abort();
    return 0;
  }
  if (st == bm::ST_OUT_OF_BUDGET) return r.done() ? 0 : (std::abort(), 0);
  if (st != bm::ST_OK) std::abort();
  r.u8();
  std::uint32_t runs = r.u32();
  // Testing r.ok() ends the loop at the first failed read, so a wrong run count cannot keep it
  // spinning.
  for (std::uint32_t k = 0; k < runs && r.ok(); ++k) {
    bool math = r.u8() == 1;
    std::string_view s = r.str();
    if (math && bm::validate_latex(s) != bm::R_NONE) std::abort();
  }
  if (!r.done()) std::abort();
  return 0;
}
