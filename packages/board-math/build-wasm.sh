#!/usr/bin/env bash
# Builds dist/board_math.wasm from src/ and the board core's record code
# (skipped when it was built from exactly these sources), then refuses a
# module that imports anything or whose exports are not exactly the
# contract's.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
wire="$here/../board-core/src"
out="$here/dist/board_math.wasm"
CXX_WASM="${CXX_WASM:-clang++}"
source "$here/../../scripts/wasm-build.sh"

sources=("$here"/src/*.cpp "$wire/wire.cpp")
# The module is fresh when the digest of its inputs, taken before it was
# compiled, matches theirs now. Times would not do: a source restored from a
# copy keeps its older time, and one saved while a build ran is older than
# the module that build writes.
stamp="$out.inputs"
inputs_digest() {
  (cd "$here" && sha256sum src/* ../board-core/src/wire.cpp ../board-core/src/wire.hpp build-wasm.sh) | sha256sum | cut -d' ' -f1
}

mkdir -p "$here/dist"
# One build at a time (test workers start it together); the others wait for
# it and then find the module fresh.
exec 9>"$here/dist/.build.lock"
flock 9

digest="$(inputs_digest)"
if [ ! -f "$out" ] || [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$digest" ]; then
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
  wasm_install "$tmp" "$out" "$here/check-imports.mjs"
  echo "$digest" >"$stamp.$$.tmp"
  mv "$stamp.$$.tmp" "$stamp"
fi
