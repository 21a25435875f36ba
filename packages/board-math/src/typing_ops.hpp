// The typing and paste ops: requests read, answers written after the status
// byte. Each answers false for a malformed request.
#pragma once

#include "typing.hpp"
#include "wire.hpp"

namespace bm {

bool read_typing_ctx(bc::Reader& r, TypingCtx& ctx);
bool op_convert(bc::Reader& r, bc::Writer& w);
bool op_chips(bc::Reader& r, bc::Writer& w);
bool op_paste(bc::Reader& r, bc::Writer& w);

}  // namespace bm
