#!/usr/bin/env bash
# Builds dist/board_render.wasm from src/ and the board core's brush
# (skipped when it is newer than every source), then refuses a module that
# imports anything.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
brush="$here/../board-core/src/brush"
out="$here/dist/board_render.wasm"
CXX_WASM="${CXX_WASM:-clang++}"
source "$here/../../scripts/wasm-build.sh"

sources=("$here"/src/*.cpp "$brush"/*.cpp)
if wasm_stale "$out" "$here"/src/*.?pp "$brush"/*.?pp "$here/build-wasm.sh"; then
  mkdir -p "$here/dist"
  # A name of its own: test workers may build at the same time.
  tmp="$out.$$.tmp"
  objs="$(mktemp -d)"
  trap 'rm -rf "$objs"' EXIT
  # The same features and float rules as the board core, so that the
  # brush gives the same shapes here as there.
  flags=(--target=wasm32-wasi --sysroot=/usr -std=c++20 -fno-exceptions -fno-rtti -Wall -Wextra
    -mnontrapping-fptoint -msign-ext -mbulk-memory -ffp-contract=off -I"$here/../board-core/src")
  for f in "${sources[@]}"; do
    o="$objs/$(basename "$(dirname "$f")")_$(basename "$f" .cpp).o"
    "$CXX_WASM" "${flags[@]}" -O2 -c "$f" -o "$o"
  done
  "$CXX_WASM" --target=wasm32-wasi --sysroot=/usr -mexec-model=reactor \
    -o "$tmp" "$objs"/*.o -Wl,--strip-all
  wasm_install "$tmp" "$out" "$here/check-imports.mjs"
fi
