#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The quick start's sample files and display check:
#   quick_start_test.sh SOURCE_DIR KVSAMPLES
# scripts/samples.sh writes only the missing files and keeps edited ones until --fresh; ./dev run
# without a display stops before it installs or builds anything.
set -euo pipefail
src=$1
kvsamples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

dir=$work/samples
"$src/scripts/samples.sh" "$kvsamples" "$dir" >/dev/null
for f in tree.klz carindex.def textdb_en.def; do
  [ -s "$dir/$f" ] || fail "$f not written"
done
[ "$(ls -A "$dir" | wc -l)" -eq 3 ] || fail "other files left in $dir: $(ls -A "$dir")"
cp "$dir/tree.klz" "$work/tree.orig"

# An edited file survives the next run; a missing one is written again.
printf 'edited' >>"$dir/tree.klz"
cp "$dir/tree.klz" "$work/tree.edited"
rm "$dir/textdb_en.def"
written=$("$src/scripts/samples.sh" "$kvsamples" "$dir")
[ "$written" = "$dir/textdb_en.def" ] || fail "the second run wrote: $written"
cmp -s "$dir/tree.klz" "$work/tree.edited" || fail "the edited tree.klz was replaced"
[ -s "$dir/textdb_en.def" ] || fail "the missing textdb_en.def was not written again"

# --fresh writes every file anew.
"$src/scripts/samples.sh" "$kvsamples" "$dir" --fresh >/dev/null
cmp -s "$dir/tree.klz" "$work/tree.orig" || fail "--fresh kept the edited tree.klz"
[ "$(ls -A "$dir" | wc -l)" -eq 3 ] || fail "other files left after --fresh: $(ls -A "$dir")"

# Without a display, ./dev run says so and how to get one, and runs no package, configure or
# build step: stand-ins for those commands note any call.
fake=$work/bin
mkdir -p "$fake"
for tool in cmake ninja dpkg-query apt-get; do
  printf '#!/bin/sh\ntouch "%s/called-%s"\n' "$work" "$tool" >"$fake/$tool"
  chmod +x "$fake/$tool"
done
status=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$fake:$PATH" "$src/dev" run kolvex 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "./dev run without a display ended with $status"
case "$out" in *"needs a graphical display"*"ssh -X"*) ;; *) fail "unexpected message: $out" ;; esac
if ls "$work"/called-* >/dev/null 2>&1; then
  fail "./dev run called $(ls "$work" | grep called- | tr '\n' ' ')before checking the display"
fi
echo "quick start: ok"
