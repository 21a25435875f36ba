// The ops, one function each: read the whole request, then change state
// and write the reply. Internal to the op table.
#pragma once

#include "state.hpp"
#include "wire.hpp"

namespace bc {

using OpFn = bool (*)(State&, Reader&, Writer&);

// The own-stroke ops share s.own. Begin comes first: point and push fail without an active stroke,
// while tick and end then succeed with a false flag as their reply.
bool op_own_begin(State&, Reader&, Writer&);
bool op_own_point(State&, Reader&, Writer&);
bool op_own_tick(State&, Reader&, Writer&);
bool op_own_end(State&, Reader&, Writer&);
bool op_own_cancel(State&, Reader&, Writer&);
bool op_own_push(State&, Reader&, Writer&);
// From here to op_stats the ops work on s.ghosts. Only tick and stats write a reply; the effects
// of the others reach the page through the next tick.
bool op_recv(State&, Reader&, Writer&);
bool op_commit(State&, Reader&, Writer&);
bool op_cancel(State&, Reader&, Writer&);
bool op_revoke(State&, Reader&, Writer&);
bool op_clear_page(State&, Reader&, Writer&);
bool op_clear_all(State&, Reader&, Writer&);
bool op_view_page(State&, Reader&, Writer&);
bool op_rtt(State&, Reader&, Writer&);
bool op_tick(State&, Reader&, Writer&);
bool op_stats(State&, Reader&, Writer&);
// Replaces the stored permissions as a whole, never field by field.
bool op_set_perm(State&, Reader&, Writer&);

// Each signature must stay that of OpFn, because the op table stores these functions as plain
// pointers.
bool op_bucket(State&, Reader&, Writer&);
bool op_sample_hash(State&, Reader&, Writer&);
bool op_text(State&, Reader&, Writer&);
bool op_version(State&, Reader&, Writer&);

bool op_vs_role(State&, Reader&, Writer&);
bool op_vs_remote(State&, Reader&, Writer&);
bool op_vs_lock(State&, Reader&, Writer&);
bool op_vs_input(State&, Reader&, Writer&);
bool op_vs_gesture_end(State&, Reader&, Writer&);
bool op_vs_back(State&, Reader&, Writer&);
bool op_vs_resend(State&, Reader&, Writer&);
bool op_vs_page(State&, Reader&, Writer&);
bool op_vs_hold(State&, Reader&, Writer&);
bool op_vs_tick(State&, Reader&, Writer&);

// Declaring an op here does not make it callable; dispatch finds it only by its row in kOps.
bool op_xf_hit(State&, Reader&, Writer&);
bool op_xf_begin(State&, Reader&, Writer&);
bool op_xf_update(State&, Reader&, Writer&);
bool op_xf_end(State&, Reader&, Writer&);
bool op_xf_apply(State&, Reader&, Writer&);

bool op_ic_begin(State&, Reader&, Writer&);
bool op_ic_push(State&, Reader&, Writer&);
bool op_ic_tick(State&, Reader&, Writer&);
bool op_ic_end(State&, Reader&, Writer&);
bool op_ic_cancel(State&, Reader&, Writer&);

bool op_pen_ink(State&, Reader&, Writer&);
bool op_pen_piece(State&, Reader&, Writer&);
bool op_pen_shape(State&, Reader&, Writer&);
bool op_pen_shapes(State&, Reader&, Writer&);

}  // namespace bc
