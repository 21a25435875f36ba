#!/usr/bin/env bash
# bare_window_smoke.sh PROGRAM: the start-up benchmark's reference window
# opens, loads its page, paints it and says so, then stops on SIGTERM.
# Run on a display (scripts/with-xvfb.sh).
set -uo pipefail
program="$1"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$program" >"$out" 2>/dev/null &
pid=$!
# Read its lines as they come; the ceiling is for a stuck program only.
painted=""
while IFS= read -r line; do
  case "$line" in "weft-bare-window: painted "*) painted="$line"; break ;; esac
done < <(timeout 60 tail -n +1 -f --pid="$pid" "$out")
kill -TERM "$pid" 2>/dev/null
wait "$pid"
rc=$?
for what in mapped loaded painted; do
  if ! grep -Eq "^weft-bare-window: $what [0-9]+\.[0-9]{3}( |$)" "$out"; then
    echo "no '$what' line; the program said:" >&2
    cat "$out" >&2
    exit 1
  fi
done
[ -n "$painted" ] || { echo "never painted" >&2; exit 1; }
[ "$rc" -eq 0 ] || { echo "exited with $rc after SIGTERM" >&2; exit 1; }
echo "ok: $(tr '\n' ';' <"$out")"
