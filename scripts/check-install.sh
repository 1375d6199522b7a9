#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a build into a temporary prefix and checks the installed tree: the programs (with no
# run path), the desktop entries, icons and AppStream metainfo, each validated by its tool.
#   scripts/check-install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=${1:?usage: check-install.sh BUILD_DIR SOURCE_DIR}
source=${2:?usage: check-install.sh BUILD_DIR SOURCE_DIR}

programs=(kolvex rovint norvane)
ids=(local.kolvex_tools.kolvex local.kolvex_tools.rovint local.kolvex_tools.norvane)

prefix=$(mktemp -d "${TMPDIR:-/tmp}/kv-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { printf 'FAIL: %s\n' "$*" >&2; failures=$((failures + 1)); }
note() { printf 'note: %s\n' "$*"; }

if ! command -v desktop-file-validate >/dev/null; then
  echo "FAIL: desktop-file-validate is not installed (Debian package desktop-file-utils)" >&2
  exit 1
fi

cmake --install "$build" --prefix "$prefix" >/dev/null

for p in "${programs[@]}"; do
  bin=$prefix/bin/$p
  [ -x "$bin" ] || { fail "program bin/$p missing"; continue; }
  if command -v readelf >/dev/null; then
    if readelf -d "$bin" | grep -Eq '\((RPATH|RUNPATH)\)'; then
      fail "bin/$p carries a run path: $(readelf -d "$bin" | grep -E 'R(UN)?PATH')"
    fi
  fi
  icon=$prefix/share/icons/hicolor/scalable/apps/$p.svg
  if [ ! -s "$icon" ]; then
    fail "icon share/icons/hicolor/scalable/apps/$p.svg missing"
  elif ! grep -q '<svg' "$icon"; then
    fail "icon $p.svg is not an SVG image"
  fi
done
# The licence of the font built into the programs, beside the README.
[ -n "$(find "$prefix/share/doc" -path '*/licenses/fonts-liberation.txt' -size +0 2>/dev/null)" ] ||
  fail "the font's licence share/doc/<package>/licenses/fonts-liberation.txt is missing"
# The console program: no desktop entry or icon, only the program.
[ -x "$prefix/bin/kvtool" ] || fail "program bin/kvtool missing"
if command -v readelf >/dev/null && [ -x "$prefix/bin/kvtool" ] && readelf -d "$prefix/bin/kvtool" | grep -Eq '\((RPATH|RUNPATH)\)'; then
  fail "bin/kvtool carries a run path"
fi

for i in "${!ids[@]}"; do
  id=${ids[$i]} program=${programs[$i]}
  desktop=$prefix/share/applications/$id.desktop
  metainfo=$prefix/share/metainfo/$id.metainfo.xml
  if [ ! -f "$desktop" ]; then
    fail "desktop entry share/applications/$id.desktop missing"
  else
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $id.desktop"
    grep -qx "Exec=$program" "$desktop" || fail "$id.desktop does not start $program"
    grep -qx "Icon=$program" "$desktop" || fail "$id.desktop does not name the icon $program"
  fi
  if [ ! -f "$metainfo" ]; then
    fail "metainfo share/metainfo/$id.metainfo.xml missing"
  elif command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" >/dev/null || {
      appstreamcli validate --no-net --explain "$metainfo" >&2 || true
      fail "appstreamcli rejects $id.metainfo.xml"
    }
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
      fail "$id.metainfo.xml does not launch $id.desktop"
  else
    note "appstreamcli is not installed (Debian package appstream): metainfo not validated"
  fi
done

# The installed files are the ones in the source tree.
for p in "${programs[@]}"; do
  cmp -s "$source/packaging/icons/$p.svg" "$prefix/share/icons/hicolor/scalable/apps/$p.svg" ||
    fail "installed icon $p.svg differs from packaging/icons/$p.svg"
done

if [ "$failures" -ne 0 ]; then
  echo "install tree: $failures problem(s)" >&2
  exit 1
fi
echo "install tree: ${#programs[@]} programs, desktop entries, icons and metainfo are in place and valid"
