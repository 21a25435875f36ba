# shellcheck shell=bash
# Sourced by every script and by .ci/run: the project's root, the project's
# own Node first on PATH, and stopping a process group.

MORAVINE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The Node that install-deps.sh installs when the machine's is too old. It
# comes first even when it is not there (yet), so a later install takes over.
MORAVINE_NODE_BIN="$MORAVINE_ROOT/.tools/node/bin"

path_first() {  # path_first DIR: PATH with DIR first and nowhere else
  local dir="$1" out="" part parts
  IFS=: read -ra parts <<<"$PATH"
  for part in "${parts[@]}"; do
    [ "$part" = "$dir" ] || out="${out:+$out:}$part"
  done
  printf '%s' "$dir${out:+:$out}"
}
PATH="$(path_first "$MORAVINE_NODE_BIN")"
export PATH

group_alive() {  # group_alive PGID: some member that is not a zombie is left
  ps -e -o pgid=,stat= | awk -v g="$1" '$1 == g && $2 !~ /^Z/ { found = 1 } END { exit !found }'
}

# stop_process_group PGID: TERM to the whole group, KILL what is left after 5 s. The
# leader must be a child of this shell: it is reaped here.
stop_process_group() {
  local pgid="$1" i
  [ -n "$pgid" ] || return 0
  # Each step may fail (the group is gone); callers may run with set -e.
  kill -TERM -- "-$pgid" 2>/dev/null || true
  for ((i = 0; i < 50; i++)); do
    group_alive "$pgid" || break
    sleep 0.1
  done
  kill -KILL -- "-$pgid" 2>/dev/null || true
  wait "$pgid" 2>/dev/null || true
}
