#!/usr/bin/env bash
# Runs a test program on a private Xvfb server.
# usage: run_xvfb.sh <test program> <x11_close> [the program's arguments]
set -uo pipefail
program=$1
closer=$2
shift 2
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
source "$(dirname "$0")/start_xvfb.sh"
start_xvfb
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan.supp"
"$program" "$@"
