#!/usr/bin/env bash
# Builds dist/board_core.wasm from src/ (skipped when it is newer than every
# source), then refuses a module that imports anything.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/dist/board_core.wasm"
CXX_WASM="${CXX_WASM:-clang++}"

sources=("$here"/src/*.cpp "$here"/src/brush/*.cpp)
stale=1
if [ -f "$out" ]; then
  stale=0
  for f in "$here"/src/*.?pp "$here"/src/brush/*.?pp "$here/build-wasm.sh"; do
    if [ "$f" -nt "$out" ]; then stale=1; break; fi
  done
fi

if [ "$stale" = 1 ]; then
  mkdir -p "$here/dist"
  # A name of its own: test workers may build at the same time.
  tmp="$out.$$.tmp"
  "$CXX_WASM" --target=wasm32-wasi --sysroot=/usr -mexec-model=reactor \
    -std=c++20 -O2 -fno-exceptions -fno-rtti -Wall -Wextra \
    -o "$tmp" "${sources[@]}" -Wl,--strip-all
  if ! node "$here/check-imports.mjs" "$tmp"; then
    rm -f "$tmp"
    exit 1
  fi
  mv "$tmp" "$out"
fi
