#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CTest's emulator for the Windows programs: runs one under Wine, headless and quiet, in the given
# Wine prefix, with the fonts of the given folder for offscreen drawing. Wine hands a program no
# Linux variable that starts with QT_; it passes WINEQT_X on as QT_X, so each QT_ variable of the
# test goes through that way.
#   wine-run.sh PREFIX FONTS PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
export WINEPREFIX=$1
fonts=$2
shift 2
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES='mscoree,mshtml='
unset DISPLAY WAYLAND_DISPLAY
while IFS= read -r name; do
  export "WINE$name=${!name}"
done < <(compgen -e | grep '^QT_' || true)
export WINEQT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Wine shows the Linux root as drive Z:.
export WINEQT_QPA_FONTDIR=Z:$fonts
# Qt logs to the Windows debug channel unless told otherwise.
export WINEQT_FORCE_STDERR_LOGGING=1
exec /usr/lib/wine/wine64 "$@"
