#!/usr/bin/env bash
# with-keyring.sh CMD [ARG...]: runs CMD in a private D-Bus session with a new
# gnome-keyring, unlocked with a test password, in a throwaway home. Tests of
# the real secret store so never touch the user's own keyring. Fails, rather
# than running CMD, when the keyring does not come up.
set -euo pipefail
self="${BASH_SOURCE[0]}"

if [ "${1-}" = "--in-session" ]; then
  shift
  if ! keyring_env="$(printf '%s' test | gnome-keyring-daemon --unlock --components=secrets)"; then
    echo "with-keyring: gnome-keyring-daemon did not start" >&2
    exit 1
  fi
  while IFS= read -r line; do
    if [[ "$line" == [A-Za-z_]*=* ]]; then export "${line?}"; fi
  done <<<"$keyring_env"
  # The daemon answers before it owns its bus name, and a call made before
  # then would start a second, locked one through D-Bus activation.
  if ! gdbus wait --session --timeout 30 org.freedesktop.secrets; then
    echo "with-keyring: the keyring never appeared on the session bus" >&2
    exit 1
  fi
  export MORAVINE_TEST_KEYRING=1
  exec "$@"
fi

if [ $# -eq 0 ]; then
  echo "usage: $self CMD [ARG...]" >&2
  exit 2
fi
home="$(mktemp -d "${TMPDIR:-/tmp}/with-keyring.XXXXXX")"
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  XDG_RUNTIME_DIR="$home/run"
dbus-run-session -- bash "$self" --in-session "$@"
