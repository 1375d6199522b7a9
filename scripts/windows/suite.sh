# SPDX-License-Identifier: MIT
# The Windows test suite under Wine, headless, in the build's own Wine prefix.
# Sourced by ./dev, which provides root, jobs, say, need_packages, build_preset and samples.

wine_env() { env WINEPREFIX="$wine_prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' "$@"; }

# Starts a Wine session whose background processes hold none of the tests' output pipes (CTest
# waits for those to close), kept until wine_stop.
wine_start() {
  mkdir -p "$wine_fonts"
  cp /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf \
     /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf \
     /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$wine_fonts/"
  if [ ! -f "$wine_prefix/system.reg" ]; then
    say "creating the Wine prefix build-windows/wine"
    wine_env DISPLAY= /usr/lib/wine/wine64 wineboot --init </dev/null >/dev/null 2>&1
    wine_env wineserver -w
  fi
  wine_env wineserver -p
  trap wine_stop EXIT
  wine_env DISPLAY= /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1
}

wine_stop() {
  wine_env wineserver -k 2>/dev/null || true
  wine_env wineserver -w 2>/dev/null || true
}

# Runs the Windows suite and prints one line with its result; fails when a test fails.
windows_tests() {
  local log=$windows_dir/ctest.log status=0 start total failed skipped
  start=$(date +%s)
  wine_start
  # Wine now and then fails to start a program at all (no output, in a few milliseconds): a test
  # that fails runs once more, and the ones that passed only then are named.
  ctest --test-dir "$windows_dir" -j "$jobs" --timeout 120 --repeat until-pass:2 --output-on-failure >"$log" 2>&1 ||
    status=$?
  wine_stop
  local retried
  retried=$(sed -n 's/.*Test *#[0-9]*: \([^ ]*\) .*\*\*\*Failed.*/\1/p' "$log" | sort -u |
    while read -r name; do grep -qE "Test +#[0-9]+: $name .* Passed" "$log" && echo "$name"; done || true)
  [ -z "$retried" ] || say "Windows tests that passed on their second run: $(echo $retried)"
  total=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\2/p' "$log")
  failed=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1/p' "$log")
  skipped=$(grep -c '(Skipped)$' "$log" || true)
  if [ -z "$total" ]; then
    tail -40 "$log" >&2
    say "the Windows tests did not run (build-windows/ctest.log)"
    echo "windows: 0 passed, 1 failed"
    return 1
  fi
  if [ "$status" -ne 0 ]; then
    grep -E -B2 -A25 '\*\*\*(Failed|Timeout|Exception)' "$log" | head -200 >&2 || true
    say "Windows tests failed: build-windows/ctest.log"
  fi
  say "Windows tests under Wine took $(( $(date +%s) - start )) s"
  echo "windows: $(( total - failed - skipped )) passed, $failed failed, $skipped skipped"
  return "$status"
}
