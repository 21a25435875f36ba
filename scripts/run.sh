#!/usr/bin/env bash
# Starts the local test school server (unless one already answers on its
# port), then the client; stops the server when the client ends.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${BUILD:-build/native}"
PORT="${MORAVINE_SCHOOL_PORT:-58081}"

server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT

if curl -fsS "http://127.0.0.1:${PORT}/healthz" >/dev/null 2>&1; then
  echo "run: a test school server already answers on port ${PORT}"
else
  npx tsx test-server/src/main.ts --port "$PORT" &
  server_pid=$!
  for _ in $(seq 1 100); do
    curl -fsS "http://127.0.0.1:${PORT}/healthz" >/dev/null 2>&1 && break
    kill -0 "$server_pid" 2>/dev/null || { echo "run: the test school server did not start" >&2; exit 1; }
    sleep 0.1
  done
fi

"$BUILD/src/lib/moravine-student" "$@"
