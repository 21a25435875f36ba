// The editor session ops.
#pragma once

#include "wire.hpp"

namespace bm {

// Each op returns false on a malformed request, having written nothing; otherwise its reply starts
// with a status byte.
bool op_edit_open(bc::Reader& r, bc::Writer& w);
bool op_edit_exec(bc::Reader& r, bc::Writer& w);
bool op_edit_close(bc::Reader& r, bc::Writer& w);
bool op_edit_variables(bc::Reader& r, bc::Writer& w);
bool op_edit_substitute(bc::Reader& r, bc::Writer& w);
bool op_edit_output(bc::Reader& r, bc::Writer& w);

}  // namespace bm
