/*
 * Routes a numeric op to its handler through one constant table. The handler reads its request
 * from the reader, works on the shared state and writes its reply, and its result is returned
 * unchanged. The table is searched in order, so the ids need not be contiguous.
 */
#include "ops.hpp"

#include "ops_impl.hpp"

namespace bc {

namespace {

struct Entry {
  std::uint32_t op;
  OpFn fn;
};

// An op can be reached only through its entry here; a new one needs an id in Op, a declaration
// matching OpFn and a row. The ids are distinct, so the order of rows does not affect the result.
constexpr Entry kOps[] = {
    {OWN_BEGIN, op_own_begin},     {OWN_POINT, op_own_point},   {OWN_TICK, op_own_tick},
    {OWN_END, op_own_end},         {OWN_CANCEL, op_own_cancel}, {OWN_PUSH, op_own_push},
    {RECV, op_recv},               {COMMIT, op_commit},         {CANCEL, op_cancel},
    {REVOKE, op_revoke},       {CLEAR_PAGE, op_clear_page}, {CLEAR_ALL, op_clear_all},
    {VIEW_PAGE, op_view_page},     {RTT, op_rtt},               {TICK, op_tick},
    {STATS, op_stats},             {SET_PERM, op_set_perm},     {BUCKET, op_bucket},
    {SAMPLE_HASH, op_sample_hash}, {TEXT, op_text},             {VERSION, op_version},
    {VS_ROLE, op_vs_role},         {VS_REMOTE, op_vs_remote},   {VS_LOCK, op_vs_lock},
    {VS_INPUT, op_vs_input},       {VS_GESTURE_END, op_vs_gesture_end},  {VS_BACK, op_vs_back},
    {VS_PAGE, op_vs_page},         {VS_HOLD, op_vs_hold},       {VS_RESEND, op_vs_resend},
    {VS_TICK, op_vs_tick},         {XF_HIT, op_xf_hit},         {XF_BEGIN, op_xf_begin},
    {XF_UPDATE, op_xf_update},     {XF_END, op_xf_end},         {XF_APPLY, op_xf_apply},
    {IC_BEGIN, op_ic_begin},       {IC_PUSH, op_ic_push},       {IC_TICK, op_ic_tick},
    {IC_END, op_ic_end},           {IC_CANCEL, op_ic_cancel},   {PEN_INK, op_pen_ink},
    {PEN_PIECE, op_pen_piece},     {PEN_SHAPE, op_pen_shape},   {PEN_SHAPES, op_pen_shapes},
};

}  // namespace

bool dispatch(State& s, std::uint32_t op, Reader& r, Writer& w) {
  for (const Entry& e : kOps)
    if (e.op == op) return e.fn(s, r, w);
  return false;
}

}  // namespace bc
