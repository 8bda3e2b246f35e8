#!/usr/bin/env bash
# Runs a test program on a private Xvfb server, with openbox managing the
# screen when the first argument is --openbox.
# usage: run_xvfb.sh [--openbox] <test program> <x11_close> [the program's arguments]
set -uo pipefail
openbox=0
if [ "${1:-}" = "--openbox" ]; then
  openbox=1
  shift
fi
program=$1
closer=$2
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/velk-xvfb.XXXXXX")
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home"
mkdir -p "$HOME"
source "$(dirname "$0")/start_xvfb.sh"
start_xvfb
if [ "$openbox" -eq 1 ]; then
  # One manager for the whole run: a program's windows made after openbox
  # was restarted were never mapped.
  openbox --sm-disable 2>"$work/openbox.log" &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
    { cat "$work/openbox.log" >&2; echo "FAIL: openbox did not start" >&2; exit 1; }
fi
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan.supp"
"$program" "$@"
status=$?
# What the server and the manager said, for a look at a failure.
if [ "$status" -ne 0 ]; then
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log"):" >&2; cat "$log" >&2; }
  done
fi
exit "$status"
