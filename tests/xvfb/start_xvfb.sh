# Sourced by the test scripts that need a display: starts a private Xvfb on a
# free display, exports DISPLAY and creates the window manager's protocol atoms
# (without them the framework's windows die on a bare server).
# Needs: $work (a scratch folder), $closer (x11_close); sets $xvfb_pid.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "FAIL: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$work/display")"
  "$closer" --atoms || { echo "FAIL: cannot reach the X server" >&2; exit 1; }
}
