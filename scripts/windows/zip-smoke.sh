#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts each program of the Windows zip as shipped: copied alone into an empty folder, under Wine
# with Qt's real Windows platform plugin on a virtual X display (Xvfb). Each must show its main
# window (found by its title and size in the X window tree), with no message box beside it, and
# end with status 0 when asked to close (WM_CLOSE, as the close button sends). rovint.exe runs
# beside a sample carindex.def, once writable and once read-only: it opens the file and lists the
# cars (a file it cannot read, or none, shows a message box instead, and an unreadable one ends it).
#   zip-smoke.sh ZIP SAMPLES_DIR WINEPREFIX
# Runs itself under xvfb-run when no display is given.
set -euo pipefail
zip=$1 samples=$2
export WINEPREFIX=$3
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
say() { printf 'dev: zip: %s\n' "$*" >&2; }

if [ -z "${KV_SMOKE_DISPLAY:-}" ]; then
  exec xvfb-run -a -s '-screen 0 1280x1024x24' env KV_SMOKE_DISPLAY=1 "$0" "$@"
fi
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
cleanup() { wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
unzip -q "$zip" -d "$work/zip"
top=$(find "$work/zip" -mindepth 1 -maxdepth 1 -type d | head -1)

# Lines "width height" of the mapped top-level windows whose name contains the given text.
windows_named() {
  xwininfo -root -children 2>/dev/null | grep -F "\"" | grep -F -- "$1" | while read -r id _; do
    xwininfo -id "$id" 2>/dev/null | awk '/Map State:/ { state = $3 } /Width:/ { w = $2 } /Height:/ { h = $2 }
      END { if (state == "IsViewable") print w, h }'
  done
}

# Starts program.exe in folder, waits until a window named title of at least width x height is
# mapped and no other window of that name is, closes it and checks the exit status.
run_case() {
  local name=$1 folder=$2 exe=$3 title=$4 width=$5 height=$6 status=0 shown=0 seconds found
  (cd "$folder" && exec "$wine" "$folder/$exe" >"$work/$name.log" 2>&1) &
  local pid=$!
  for seconds in $(seq 1 60); do
    found=$(windows_named "$title")
    if [ -n "$found" ]; then
      shown=1
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
  done
  if [ "$shown" -eq 1 ]; then
    sleep 2 # a message box would come right after the window
    found=$(windows_named "$title")
    if [ "$(wc -l <<<"$found")" -ne 1 ]; then
      say "$name: more than one window named \"$title\" (a message box?): $(echo $found)"; status=1
    fi
    read -r w h <<<"$(head -1 <<<"$found")"
    if [ "${w:-0}" -lt "$width" ] || [ "${h:-0}" -lt "$height" ]; then
      say "$name: the window \"$title\" is ${w:-0}x${h:-0}, not at least ${width}x${height}"; status=1
    fi
    # WM_CLOSE to the program's windows, as the close button sends.
    "$wine" taskkill /im "$exe" >/dev/null 2>&1 || true
  else
    say "$name: no window named \"$title\" appeared"; status=1
    "$wine" taskkill /f /im "$exe" >/dev/null 2>&1 || true
  fi
  local code=0
  for seconds in $(seq 1 30); do kill -0 "$pid" 2>/dev/null || break; sleep 1; done
  if kill -0 "$pid" 2>/dev/null; then
    say "$name: did not end within 30 s of being closed"; "$wine" taskkill /f /im "$exe" >/dev/null 2>&1 || true; status=1
  fi
  wait "$pid" || code=$?
  if [ "$code" -ne 0 ]; then
    say "$name: ended with status $code"; status=1
  fi
  [ "$status" -eq 0 ] && say "$name: window shown, closed, status 0" || cat "$work/$name.log" >&2
  return "$status"
}

"$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
status=0
one() { # name exe title width height [carindex mode]
  local folder=$work/run-$1
  mkdir -p "$folder"
  cp "$top/$2" "$folder/"
  if [ -n "${6:-}" ]; then
    cp "$samples/carindex.def" "$folder/carindex.def"
    chmod "$6" "$folder/carindex.def"
  fi
  run_case "$1" "$folder" "$2" "$3" "$4" "$5" || status=1
}
# Client sizes: kolvex 712x496, rovint 620x447, norvane 344 wide with its menu bar above 288.
one kolvex kolvex.exe "Kolvex" 712 496
one norvane norvane.exe "Norvane" 344 288
one rovint rovint.exe "carindex.def" 620 447 644
one rovint-read-only rovint.exe "carindex.def" 620 447 444
exit "$status"
