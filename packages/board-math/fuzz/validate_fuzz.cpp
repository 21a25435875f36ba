// VALIDATE and VALIDATE_RUN on arbitrary bytes: besides crashes and sanitizer
// reports it checks that every reply is one of the defined ones.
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
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  std::string_view latex = all.substr(0, cut), text = all.substr(cut);
  std::uint8_t a = bm::validate_latex(latex);
  std::uint8_t b = bm::validate_run(latex, text);
  if (a > bm::R_FORMAT_CHAR || b > bm::R_TEXT_TOO_LONG) std::abort();
  if (a != bm::R_NONE && b != a) std::abort();

  std::vector<std::uint8_t> req;
  bc::Writer w(req);
  w.str(latex);
  std::uint32_t n = bm::call(bm::VALIDATE, req.data(), req.size());
  if (n == bm::kFail) std::abort();
  const std::uint8_t* out = bm::out_data();
  if (a == bm::R_NONE ? (n != 1 || out[0] != bm::ST_OK) : (n != 2 || out[0] != bm::ST_INVALID || out[1] != a))
    std::abort();
  // The raw bytes as a request: malformed or answered, never anything else.
  n = bm::call(bm::VALIDATE_RUN, data, size);
  if (n != bm::kFail && (n == 0 || n != bm::out_size())) std::abort();
  return 0;
}
