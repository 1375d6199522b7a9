#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes an image of each tool's window on the generated sample files:
#   scripts/screenshots.sh [BUILD_DIR [OUTPUT_DIR]]     (defaults: build, docs/screenshots)
# Runs under a virtual X server (xvfb-run, Debian packages xvfb and xauth) so the images do not
# depend on the desktop; without xvfb-run the offscreen platform is used instead. The samples are
# written to a fixed folder outside the checkout, so the path lines in the images are the same
# wherever the sources are.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs/screenshots}

cmake --build "$build" --target kvshot kvsamples
samples=${TMPDIR:-/tmp}/kolvex-tools-samples
runtime=$(mktemp -d)
trap 'rm -rf "$samples" "$runtime"' EXIT
mkdir -p "$samples" "$out"
"$build/bin/kvsamples" "$samples" >/dev/null

if command -v xvfb-run >/dev/null; then
  runner=(xvfb-run -a -s "-screen 0 1280x1024x24")
else
  echo "screenshots: xvfb-run not found (Debian packages xvfb, xauth); using the offscreen platform" >&2
  runner=(env QT_QPA_PLATFORM=offscreen)
fi

for tool in kolvex kolvex-plan rovint norvane norvane-edit norvane-import; do
  env -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$runtime" "${runner[@]}" \
    "$build/bin/kvshot" "$tool" "$samples" "$out/$tool.png"
  echo "$out/$tool.png"
done
