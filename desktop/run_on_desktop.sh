#!/usr/bin/env bash
# Runs a program on a desktop of its own: an Xvfb display of 1366 x 768 with the openbox window
# manager, as a user of the smallest screen the suite is made for sees it. Ends both afterwards.
#   run_on_desktop.sh PROGRAM [ARGS...]
# Exits 77 (a skipped test) when Xvfb, openbox, xprop, xwininfo or xdotool (the user's clicks) is
# missing; scripts/setup installs them.
set -euo pipefail
for tool in Xvfb openbox xprop xwininfo xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "desktop tests: $tool is missing (scripts/setup installs it)" >&2
    exit 77
  fi
done
dir=$(mktemp -d)
xvfb=""
wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 200); do [ -s "$dir/display" ] && break; sleep 0.05; done
[ -s "$dir/display" ] || { echo "desktop tests: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$dir/display")"
# openbox with its own empty home, so that no user configuration changes what the tests see.
HOME="$dir" XDG_CONFIG_HOME="$dir/config" openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
export QT_QPA_PLATFORM=xcb
"$@"
