#!/usr/bin/env bash
# Runs a test program on a private Xvfb server, after creating the window
# manager's protocol atoms (without them the framework's windows die on a bare
# server).
# usage: run_xvfb.sh <test program> <x11_close>
set -uo pipefail
program=$1
closer=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/velk-xvfb.XXXXXX")
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home"
mkdir -p "$HOME"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
"$closer" --atoms || { echo "FAIL: cannot reach the X server" >&2; exit 1; }
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan.supp"
"$program"
