#!/usr/bin/env bash
# with-xvfb.sh CMD [ARGS...]
#
# Runs CMD on a private virtual X display (Xvfb, 1920x1080x24) with the
# openbox window manager, inside a private D-Bus session, then stops it all
# and exits with CMD's code. Window tests need a real window manager:
# minimise, focus and keep-above are requests that only a manager honours.
#
# WITH_XVFB_SCREENS=N (1 to 4, default 1) gives the display N X screens,
# the second and later ones 1280x720, for tests of a student's second screen.
#
# Any failure to bring the display up is an error (exit 125), never a
# silent skip: a test run without a display must not pass.
set -uo pipefail
# Only for PATH: CMD finds the project's Node first.
source "$(dirname "$0")/common.sh"

me="with-xvfb"
die() {
  echo "$me: $*" >&2
  exit 125
}

[ "$#" -gt 0 ] || die "usage: $0 CMD [ARGS...]"
for tool in Xvfb xdpyinfo xprop xauth openbox dbus-run-session setsid; do
  command -v "$tool" >/dev/null 2>&1 || die "'$tool' is missing; install the packages of scripts/apt-packages.txt (bash scripts/install-deps.sh)"
done

screens=(-screen 0 1920x1080x24)
case "${WITH_XVFB_SCREENS:-1}" in
  1) ;;
  2 | 3 | 4) for ((s = 1; s < WITH_XVFB_SCREENS; s++)); do screens+=(-screen "$s" 1280x720x24); done ;;
  *) die "WITH_XVFB_SCREENS must be 1 to 4, not '$WITH_XVFB_SCREENS'" ;;
esac

work="$(mktemp -d "${TMPDIR:-/tmp}/with-xvfb.XXXXXX")" || die "cannot create a temp folder"
# CMD's temporary files go with the display: none outlive the run.
export TMPDIR="$work"
xvfb_pid=""
wm_pid=""
child=""

stop_pid() {  # stop_pid PID: TERM, then KILL if it lingers
  local pid="$1" i
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for ((i = 0; i < 50; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

# CMD runs as the leader of its own process group: stop all of it, so that
# nothing it started (web processes, shells a test failed to stop) outlives
# the display.
stop_group() {
  local i
  [ -n "$child" ] || return 0
  kill -TERM -- "-$child" "$child" 2>/dev/null || return 0
  for ((i = 0; i < 50; i++)); do
    kill -0 -- "-$child" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL -- "-$child" 2>/dev/null
  return 0
}

cleanup() {
  stop_group
  stop_pid "$wm_pid"
  stop_pid "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

on_signal() {  # on_signal NAME NUMBER
  trap - "$1"
  stop_group
  exit $((128 + $2))
}
trap 'on_signal INT 2' INT
trap 'on_signal TERM 15' TERM
trap 'on_signal HUP 1' HUP

# Our own cookie file: no other client gets in, and the user's
# ~/.Xauthority stays untouched.
export XAUTHORITY="$work/Xauthority"
cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
[ "${#cookie}" -eq 32 ] || die "cannot make an X cookie"

# Wait until our Xvfb answers on :$1. Fails if it died (display taken by a
# racing server) or does not answer in time.
wait_for_server() {
  local n="$1" i lock_pid
  for ((i = 0; i < 200; i++)); do
    kill -0 "$xvfb_pid" 2>/dev/null || return 1
    # The lock holds the owner's pid: make sure the answer is our server's.
    lock_pid="$( { tr -d ' \n' <"/tmp/.X$n-lock"; } 2>/dev/null)"
    if [ "$lock_pid" = "$xvfb_pid" ] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

display=""
for ((n = 90; n < 190; n++)); do
  [ -e "/tmp/.X$n-lock" ] && continue
  [ -e "/tmp/.X11-unix/X$n" ] && continue
  xauth -q -f "$XAUTHORITY" add ":$n" . "$cookie" 2>"$work/xauth.log" || die "xauth failed: $(cat "$work/xauth.log")"
  Xvfb ":$n" "${screens[@]}" -nolisten tcp -noreset -auth "$XAUTHORITY" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  if wait_for_server "$n"; then
    display=":$n"
    break
  fi
  if kill -0 "$xvfb_pid" 2>/dev/null; then
    stop_pid "$xvfb_pid"
    xvfb_pid=""
    die "Xvfb on :$n started but did not answer; its log:
$(tail -n 20 "$work/xvfb.log")"
  fi
  # Lost a race for :$n to another server; try the next number.
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
done
[ -n "$display" ] || die "no free X display in :90..:189; last Xvfb log:
$(tail -n 20 "$work/xvfb.log" 2>/dev/null)"
export DISPLAY="$display"

# GTK on a developer's Wayland desktop would otherwise open its windows
# there instead of on our display.
unset WAYLAND_DISPLAY
export GDK_BACKEND=x11

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_ready=""
for ((i = 0; i < 200; i++)); do
  kill -0 "$wm_pid" 2>/dev/null || break
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    wm_ready=1
    break
  fi
  sleep 0.1
done
[ -n "$wm_ready" ] || die "openbox did not come up on $DISPLAY; its log:
$(tail -n 20 "$work/openbox.log")"

# A session group of its own, so that cleanup and signals reach everything
# CMD starts; a private bus, so nothing talks to the host's session bus.
unset DBUS_SESSION_BUS_ADDRESS
setsid -w dbus-run-session -- "$@" &
child=$!
wait "$child"
rc=$?
exit "$rc"
