#!/usr/bin/env bash
# Builds dist/board_math.wasm from src/ and the board core's record code
# (skipped when it is newer than every source), then refuses a module that
# imports anything or whose exports are not exactly the contract's.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
wire="$here/../board-core/src"
out="$here/dist/board_math.wasm"
CXX_WASM="${CXX_WASM:-clang++}"

sources=("$here"/src/*.cpp "$wire/wire.cpp")
stale=1
if [ -f "$out" ]; then
  stale=0
  for f in "$here"/src/* "$wire/wire.cpp" "$wire/wire.hpp" "$here/build-wasm.sh"; do
    if [ "$f" -nt "$out" ]; then stale=1; break; fi
  done
fi

if [ "$stale" = 1 ]; then
  mkdir -p "$here/dist"
  # A name of its own: test workers may build at the same time.
  tmp="$out.$$.tmp"
  # No start files: the module has no _initialize, so nothing may need a
  # static constructor; the string templates are instantiated here rather
  # than taken from libc++, whose copies print through WASI on failure.
  # The shadow stack comes first in memory so that an
  # overflow traps instead of overwriting data.
  "$CXX_WASM" --target=wasm32-wasi --sysroot=/usr -nostartfiles \
    -std=c++20 -Oz -flto -fno-exceptions -fno-rtti -D_LIBCPP_DISABLE_EXTERN_TEMPLATE -Wall -Wextra -I"$wire" \
    -o "$tmp" "${sources[@]}" \
    -Wl,--no-entry -Wl,--stack-first -Wl,-z,stack-size=262144 -Wl,--strip-all -Wl,--gc-sections
  if ! node "$here/check-imports.mjs" "$tmp"; then
    rm -f "$tmp"
    exit 1
  fi
  mv "$tmp" "$out"
fi
