#!/usr/bin/env bash
# Starts the standalone program on a private X server (Xvfb), with a fresh home
# folder and no usable sound device, and checks that it opens its window
# "Velk", keeps running, and on a normal close (the window manager's close
# request) leaves its settings file with the state in it; a second start reads
# that file and writes the same state back. Started with damaged settings, or a
# state the instrument refuses, it starts all the same with the default state,
# warns once, keeps the damaged file beside the new one and still writes a
# fresh state on close. A settings file it cannot read is told once and left
# as it is; a folder in its place is told once. A saved window position far
# off the screen is brought onto it.
# usage: standalone_test.sh <standalone program> <x11_close>
set -uo pipefail
program=$1
closer=$2
run_as=()        # what the program is started through
settings_mode="" # the mode the settings file is given before a start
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
  windows=0
  "${run_as[@]}" "$program" >"$work/out.log" 2>&1 &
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
  windows=$(xwininfo -root -tree 2>/dev/null | grep -c -E '"Velk": \(')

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

# Damaged settings: each start must keep running with the default state, put
# up one warning (a second window titled Velk) naming the file, and keep the
# damaged file, untouched by the close, beside the fresh one. Each file is
# made first and then checked, never at the end of a pipeline: there the
# checks would run in a subshell and their failures would count nothing.
damaged="$settings.damaged"
settings_with_state() {
  printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="filterState" val="%s"/>\n</PROPERTIES>\n' "$1"
}
# Starts on the settings file $2 and checks that the program tells $3 once.
start_on() {
  local name=$1 input=$2 told=$3
  rm -rf "$settings" "$damaged"
  mkdir -p "$(dirname "$settings")"
  cp "$input" "$settings"
  cp "$input" "$work/original"
  [ -n "$settings_mode" ] && chmod "$settings_mode" "$settings"
  run_once 1
  [ "$windows" -eq 2 ] || fail "$name: $windows windows titled Velk, not the program's and its warning"
  [ "$(grep -c "$told" "$work/out.log")" -eq 1 ] || fail "$name: \"$told\" was not told once"
  grep -q "$settings" "$work/out.log" || fail "$name: the warning does not name $settings"
}
check_damaged() {
  local name=$1
  start_on "$name" "$2" "is damaged"
  cmp -s "$damaged" "$work/original" || fail "$name: the damaged file was not kept as $damaged"
  grep -q "kept as \"$damaged\"" "$work/out.log" || fail "$name: the warning does not name the copy"
  [[ "$(state_of)" =~ ^[0-9]+\.[A-Za-z0-9.+]+$ ]] || fail "$name: no fresh state saved on close"
  [ "$(state_of)" = "$first" ] || fail "$name: the fresh state is not the default one"
}
# Prefixes that are no count, then text of the right form whose bytes the
# instrument refuses: none, and three that hold no state.
for state in "-1.AAAA" "4294967295.AAAA" "99999999999999999999.A" "2147483647.AAAA" "0." "3.AAAA"; do
  settings_with_state "$state" >"$work/input"
  check_damaged "state $state" "$work/input"
done
settings_with_state "-1.AAAA" | head -c 60 >"$work/input"
check_damaged "a settings file cut short" "$work/input"

# A settings file that cannot be read is left as it is: no copy could be
# made, so a save at close would lose it. As root every file can be read, so
# there the program runs as nobody on a root-owned file of mode 0600, as a run
# under sudo leaves it; otherwise the file has mode 000.
settings_with_state "$first" >"$work/input"
settings_mode=000
if [ "$(id -u)" -eq 0 ]; then
  run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  chmod 755 "$work"
  mkdir -p "$(dirname "$settings")"
  chown 65534:65534 "$HOME" "$(dirname "$settings")"
  settings_mode=600
fi
start_on "a settings file that cannot be read" "$work/input" "could not be read"
run_as=()
settings_mode=""
grep -q "could not be kept" "$work/out.log" || fail "unreadable: the warning does not say that no copy was kept"
[ -e "$damaged" ] && fail "unreadable: a copy $damaged was made"
cmp -s "$settings" "$work/original" || fail "unreadable: the file was written over"
chmod 644 "$settings"

# A settings path that is a folder: told once, and nothing is saved there.
rm -rf "$settings" "$damaged"
mkdir -p "$settings"
run_once 1
[ "$windows" -eq 2 ] || fail "folder: $windows windows titled Velk, not the program's and its warning"
[ "$(grep -c "is a folder" "$work/out.log")" -eq 1 ] || fail "folder: it was not told once"
[ -d "$settings" ] && [ -z "$(ls -A "$settings")" ] || fail "folder: something was saved in $settings"
rm -rf "$settings"

# A saved window position far off every screen is brought onto the screen
# (1600 x 1200) before the window is made.
for position in "2147483647 2147483600" "-2147483648 -2147483600" "99999999999999999999 5"; do
  read -r x y <<<"$position"
  printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="windowX" val="%s"/>\n  <VALUE name="windowY" val="%s"/>\n</PROPERTIES>\n' "$x" "$y" >"$settings"
  run_once 1
  [ "$windows" -eq 1 ] || fail "window at $position: $windows windows titled Velk"
  for key in windowX windowY; do
    saved=$(sed -n "s/.*<VALUE name=\"$key\" val=\"\([^\"]*\)\".*/\1/p" "$settings")
    [[ "$saved" =~ ^-?[0-9]+$ ]] && [ "$saved" -ge -100 ] && [ "$saved" -le 1600 ] ||
      fail "window at $position: $key saved as \"$saved\", off the screen"
  done
done

if [ "$failures" -ne 0 ]; then
  echo "--- program output" >&2
  cat "$work/out.log" >&2
  exit 1
fi
echo "standalone: ok"
