// Editor sessions driven by arbitrary command sequences: no crash, every
// command either malformed (never, as written here) or answered with a
// whole output, the session count bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "codes.hpp"
#include "edit_session.hpp"
#include "engine.hpp"
#include "wire.hpp"

namespace {

constexpr std::string_view kKeys[] = {"x", "2", "^", "_", "/", "(", ")", "+", "-", "=", "<", ">", ",", "tab", "enter", "s", "i", "n",
                                      "c", "a", "UCLN", "√", "\\", "{", "}", " "};
constexpr std::string_view kIds[] = {"frac", "sqrt", "bxd", "bbt", "column_calc", "pow2", "paren", "unwrap", "text", "limit", "nope"};

// Takes up to len bytes from the input and advances the cursor by what it took. With size 10, at 8
// and len 5 it returns 2 bytes and leaves at on 10. The view points into data, so nothing is
// copied.
std::string_view piece(const std::uint8_t* data, std::size_t size, std::size_t& at, std::size_t len) {
  if (at >= size) return {};
  len = len < size - at ? len : size - at;
  std::string_view s(reinterpret_cast<const char*>(data + at), len);
  at += len;
  return s;
}

}  // namespace

// The first byte sets the opening fields and the length of the initial text, up to 31 bytes. The
// rest is read as commands for that one session.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t at = 1;
  std::vector<std::uint8_t> req;
  {
    bc::Writer w(req);
    w.u32(data[0] % 14);
    w.u8(data[0] % 7);
    w.str("");
    w.u8(0);
    w.i32(45000);
    w.u8(data[0] & 7);
    w.str(piece(data, size, at, data[0] % 32));
  }
  std::uint32_t n = bm::call(bm::EDIT_OPEN, req.data(), req.size());
  // The kFail test comes first, so the output is looked at only after a call that produced one.
  if (n == bm::kFail || bm::out_data()[0] != bm::ST_OK) std::abort();
  bc::Reader open_reply(bm::out_data(), n);
  // Skips the status byte, already checked, to reach the handle that the later requests need.
  open_reply.u8();
  std::uint32_t handle = open_reply.u32();
  while (at < size) {
    std::uint8_t c = data[at++];
    // Only a peek: a command that uses b as its argument steps over it, and otherwise it becomes
    // the next command byte. At the end of the input b is 0, and a step past size is harmless
    // because both the loop and piece() compare before reading.
    std::uint8_t b = at < size ? data[at] : 0;
    bc::Writer w(req);
    w.u32(handle);
    // The command codes have a gap after 30, so the input byte picks an index instead of a code:
    // 31 selects 60.
    constexpr std::uint8_t kCmds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                      23, 24, 25, 26, 27, 28, 29, 30, 60, 61, 62};
    std::uint8_t cmd = kCmds[c % sizeof kCmds];
    w.u8(cmd);
    switch (cmd) {
      case 0: w.str(kKeys[b % (sizeof kKeys / sizeof kKeys[0])]); ++at; break;
      // Here b is both the length and, when that is not 0, the first byte of the text.
      case 1: case 30: case 61: w.str(piece(data, size, at, b % 16)); break;
      case 2: case 3: case 5: case 60: w.str(kIds[b % (sizeof kIds / sizeof kIds[0])]); ++at; break;
      case 6: case 11: w.u8(b % 6); ++at; break;
      // The second value runs from -8000 to 7000, so negative positions are tried as well.
      case 14: w.i32(b * 1000); w.i32((b % 16) * 1000 - 8000); w.u8(b & 1); ++at; break;
      case 15: w.i32(b * 1000); w.i32(0); ++at; break;
      case 62: w.str(piece(data, size, at, b % 16)); w.str(""); break;
      default: break;
    }
    n = bm::call(bm::EDIT_EXEC, req.data(), req.size());
    if (n == bm::kFail || bm::out_data()[0] != bm::ST_OK) std::abort();
    // Checked after each command, so going over the limit is caught at the command that caused it.
    if (bm::live_sessions() > bm::kMaxSessions) std::abort();
  }
  bc::Writer w(req);
  w.u32(handle);
  // Closing must succeed too; the fuzzer runs many inputs in one process, and sessions left open
  // would pile up.
  if (bm::call(bm::EDIT_CLOSE, req.data(), req.size()) == bm::kFail) std::abort();
  return 0;
}
