#!/usr/bin/env bash
# Builds dist/board_core.wasm from src/ (skipped when it is newer than every
# source), then refuses a module that imports anything.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/dist/board_core.wasm"
CXX_WASM="${CXX_WASM:-clang++}"
source "$here/../../scripts/wasm-build.sh"

sources=("$here"/src/*.cpp "$here"/src/brush/*.cpp)
if wasm_stale "$out" "$here"/src/*.?pp "$here"/src/brush/*.?pp "$here/build-wasm.sh"; then
  mkdir -p "$here/dist"
  # A name of its own: test workers may build at the same time.
  tmp="$out.$$.tmp"
  objs="$(mktemp -d)"
  trap 'rm -rf "$objs"' EXIT
  # Beyond the first WebAssembly: float to integer conversions that saturate
  # instead of trapping (the brush converts in its inner loops, and a
  # trapping conversion needs a range check around it), sign extension, and
  # memory.copy / memory.fill for the copies and clears of its buffers.
  # Every engine the client runs in has had them for years.
  flags=(--target=wasm32-wasi --sysroot=/usr -std=c++20 -fno-exceptions -fno-rtti -Wall -Wextra
    -mnontrapping-fptoint -msign-ext -mbulk-memory)
  # The brush is the hot path and gets speed; the lanes, the view machine and
  # the services are small per call and get size, to keep the module small.
  # The width bytes run once per stroke, at pen-up: their loops stay rolled.
  # The drawing shape and its curve fit, most of a first paint, also get
  # 128-bit SIMD (pairs of doubles: x and y side by side, two sums at once;
  # each lane rounds as the scalar code does, so every reply stays the same
  # to the bit) and -O3.
  for f in "${sources[@]}"; do
    case "$f" in
      */brush/ink.cpp) opt=(-O2 -fno-unroll-loops) ;;
      */brush/shape.cpp | */brush/fit.cpp) opt=(-O3 -msimd128) ;;
      */brush/*) opt=(-O2) ;;
      *) opt=(-Oz) ;;
    esac
    o="$objs/$(basename "$(dirname "$f")")_$(basename "$f" .cpp).o"
    "$CXX_WASM" "${flags[@]}" "${opt[@]}" -c "$f" -o "$o"
  done
  "$CXX_WASM" --target=wasm32-wasi --sysroot=/usr -mexec-model=reactor \
    -o "$tmp" "$objs"/*.o -Wl,--strip-all
  wasm_install "$tmp" "$out" "$here/check-imports.mjs"
fi
