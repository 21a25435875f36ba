// The source box ops on arbitrary sources, selections and keys: no crash,
// every reply well formed, positions within the answered source.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "codes.hpp"
#include "engine.hpp"
#include "source_box.hpp"
#include "wire.hpp"

namespace {

constexpr std::string_view kKeys[] = {"/", "^", "_", "{", "}", "+", "-", "=", "<", ">", " ", "tab", "backtab", "x"};

// The length in the units that selections use, which is not the byte count.
std::uint32_t u16_len(std::string_view s) { return bm::u16_at(s, s.size()); }

// A selection may be empty and may sit at the very end, so a == b and b == len both pass.
void check_edit(const bm::SourceEdit& e) {
  std::uint32_t len = u16_len(e.source);
  if (e.a > len || e.b > len || e.a > e.b) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // Adding 0 to 7 keeps b from falling below a, and the clamping below preserves that order. With
  // bytes 10 and 13 the selection is 10 to 15; a source of length 12 makes it 10 to 12.
  std::uint32_t a = data[0], b = data[0] + data[1] % 8;
  std::string_view key = kKeys[data[2] % (sizeof kKeys / sizeof kKeys[0])];
  std::string_view source(reinterpret_cast<const char*>(data + 3), size - 3);
  std::uint32_t len = u16_len(source);
  if (a > len) a = len;
  if (b > len) b = len;

  check_edit(bm::source_key(source, a, b, key));
  // The inserted half is cut by bytes, so it may end in the middle of a UTF-8 character.
  check_edit(bm::source_insert(source, a, b, source.substr(0, source.size() / 2)));
  std::vector<bm::SourceIssue> issues = bm::source_check(source);
  if (issues.size() > bm::kMaxSourceIssues) std::abort();
  // Issues must come in order of position; two at the same place are allowed.
  for (std::size_t k = 1; k < issues.size(); ++k)
    if (issues[k].at < issues[k - 1].at) std::abort();
  std::uint32_t ha, hb;
  // A hole found is exactly one unit wide and inside the source. ha and hb are read only when the
  // call returns true, as they start without a value.
  if (bm::source_hole(source, data[1], ha, hb) && (hb != ha + 1 || hb > len)) std::abort();
  (void)bm::source_from_latex(bm::source_to_latex(source));

  // The same through the call, for the request and reply framing.
  std::vector<std::uint8_t> req;
  bc::Writer w(req);
  w.str(source);
  w.u32(a);
  w.u32(b);
  w.str(key);
  std::uint32_t n = bm::call(bm::SRC_KEY, req.data(), req.size());
  if (n == bm::kFail || bm::out_data()[0] != bm::ST_OK) std::abort();
  return 0;
}
