// The palette ops: requests read, answers written after the status byte.
// Each answers false for a malformed request.
#pragma once

#include "wire.hpp"

namespace bm {

bool op_pack_strip(bc::Reader& r, bc::Writer& w);
bool op_pack_frequent(bc::Reader& r, bc::Writer& w);
bool op_pack_structure(bc::Reader& r, bc::Writer& w);
bool op_pack_groups(bc::Reader& r, bc::Writer& w);
bool op_pack_search(bc::Reader& r, bc::Writer& w);
bool op_pack_keypad(bc::Reader& r, bc::Writer& w);

}  // namespace bm
