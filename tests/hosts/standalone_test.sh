#!/usr/bin/env bash
# Starts the standalone program on a private X server (Xvfb), with a fresh home
# folder and no usable sound device, and checks that it opens its window
# "Velk", keeps running, and on a normal close (the window manager's close
# request) leaves its settings file with the state in it; a second start reads
# that file and writes the same state back.
# usage: standalone_test.sh <standalone program> <x11_close>
set -uo pipefail
program=$1
closer=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-standalone.XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Nothing of the machine's: home folder, sound devices, JACK server.
export HOME="$work/home"
mkdir -p "$HOME"
unset XDG_CONFIG_HOME
: >"$work/alsa.conf"
export ALSA_CONFIG_PATH="$work/alsa.conf"
export JACK_NO_START_SERVER=1
export JACK_DEFAULT_SERVER="velk-test-none"

source "$(dirname "$0")/../xvfb/start_xvfb.sh"
start_xvfb
# The framework's standalone wrapper keeps its settings in ~/.config/Velk.settings
# on Linux (on Windows in the folder "Velk" of the application-data folder).
settings="$HOME/.config/Velk.settings"

window_open() { xwininfo -root -tree 2>/dev/null | grep -q -E '"Velk": \('; }

# One run: start, wait for the window, keep it running, close it normally.
run_once() {
  local keep=$1
  "$program" >"$work/out.log" 2>&1 &
  app_pid=$!
  local seen=0
  for _ in $(seq 200); do
    if window_open; then seen=1; break; fi
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ "$seen" -eq 1 ] || { fail "no window titled Velk"; cat "$work/out.log" >&2; return; }
  sleep "$keep"
  kill -0 "$app_pid" 2>/dev/null || { fail "the program stopped by itself"; app_pid=""; return; }

  "$closer" Velk || fail "could not send the close request ($?)"
  local code=""
  for _ in $(seq 100); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      wait "$app_pid"
      code=$?
      break
    fi
    sleep 0.1
  done
  if [ -z "$code" ]; then
    fail "the program did not quit on the close request"
    kill "$app_pid" 2>/dev/null
  elif [ "$code" -ne 0 ]; then
    fail "the program quit with status $code"
  fi
  app_pid=""
  window_open && fail "the window is still open"
}

state_of() { sed -n 's/.*<VALUE name="filterState" val="\([^"]*\)".*/\1/p' "$settings"; }

run_once 3
if [ -f "$settings" ]; then
  grep -q '<PROPERTIES>' "$settings" || fail "the settings file is not a properties file"
  first=$(state_of)
  [ -n "$first" ] || fail "no filterState in $settings"
  # The state blob is the framework's base64 form: "<bytes>.<data>".
  [[ "$first" =~ ^[0-9]+\.[A-Za-z0-9.+]+$ ]] || fail "filterState is not a state blob"
  # Nothing enabled MIDI inputs by itself.
  grep -q 'MIDIINPUT' "$settings" && fail "MIDI inputs were enabled without the user"
  grep -q '"windowX"' "$settings" || fail "no window position saved"
else
  fail "no settings file $settings"
  first=""
fi

# A second start loads the stored state and stores it again unchanged.
if [ -n "$first" ]; then
  run_once 1
  second=$(state_of)
  [ "$second" = "$first" ] || fail "the state changed across a restart"
fi

if [ "$failures" -ne 0 ]; then
  echo "--- program output" >&2
  cat "$work/out.log" >&2
  exit 1
fi
echo "standalone: ok"
