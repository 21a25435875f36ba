# Sourced by the packages' build-wasm.sh: the steps their module builds share.

# Whether `out` is missing or older than any of the files after it.
wasm_stale() {
  local out="$1" f
  shift
  [ -f "$out" ] || return 0
  for f in "$@"; do
    if [ "$f" -nt "$out" ]; then return 0; fi
  done
  return 1
}

# Puts the module built at `tmp` in place as `out` once `checker` (the
# package's check-imports.mjs) accepts it; a refused module is removed.
wasm_install() {
  local tmp="$1" out="$2" checker="$3"
  if ! node "$checker" "$tmp"; then
    rm -f "$tmp"
    exit 1
  fi
  mv "$tmp" "$out"
}
