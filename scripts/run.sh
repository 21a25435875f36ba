#!/usr/bin/env bash
# Starts the local test school server (unless one already answers on its
# port), then the client; when the client ends, stops the server with
# everything it started (npx, tsx and node are three processes). Ctrl+C or a
# kill of this script (or of `make run`) stops the client, then the server.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$MORAVINE_ROOT"
BUILD="${BUILD:-build/native}"
PORT="${MORAVINE_SCHOOL_PORT:-58081}"

server=""  # the server's process group
client=""  # the client's process group
cleanup() {
  stop_process_group "$client"
  stop_process_group "$server"
}
trap cleanup EXIT
# Ctrl+C, a closed terminal or a kill still stop the server.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

healthy() { curl -fsS "http://127.0.0.1:${PORT}/healthz" >/dev/null 2>&1; }

if healthy; then
  echo "run: a test school server already answers on port ${PORT}"
else
  # A process group of its own: the server's children go with it.
  set -m
  npx tsx test-server/src/main.ts --port "$PORT" --demo-lesson </dev/null &
  server=$!
  set +m
  for _ in $(seq 1 100); do
    healthy && break
    group_alive "$server" || { echo "run: the test school server did not start" >&2; exit 1; }
    sleep 0.1
  done
  healthy || { echo "run: the test school server does not answer on port ${PORT}" >&2; exit 1; }
fi

# In the background and in a group of its own (its web processes go with
# it): bash runs a trap only once the foreground command ends, so a client
# in the foreground would outlive a TERM sent to this script.
set -m
"$BUILD/src/lib/moravine-student" "$@" </dev/null &
client=$!
set +m
rc=0
wait "$client" || rc=$?
exit "$rc"
