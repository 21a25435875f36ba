#!/usr/bin/env bash
# Instruction counts of the brush under callgrind, one call each, as a
# reference that does not depend on the machine's load.
# Usage: bench/callgrind.sh <build dir with board-core/board_brush_bench>
set -euo pipefail
bench="${1:?build dir}/board-core/board_brush_bench"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for row in "bc::pen_shape*|PenShape/1000" "bc::pen_shape*|PenShape/3000" "bc::outline_v1(*|OutlineV1" "bc::outline_v1(*|OutlineMouse" "bc::pen_ink*|PenInk"; do
  fn="${row%%|*}"
  name="${row#*|}"
  valgrind --tool=callgrind --toggle-collect="$fn" --callgrind-out-file="$out/cg" \
    "$bench" --benchmark_filter="^BM_${name}\$" --benchmark_min_time=0.000001 >/dev/null 2>&1
  total=$(callgrind_annotate "$out/cg" | awk '/PROGRAM TOTALS/ {print $1}')
  printf '%-16s %14s instructions\n' "$name" "$total"
done
