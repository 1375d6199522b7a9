#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a static Qt for 64-bit Windows from Debian's own source packages (the Qt version of the
# host's Qt), into a cache folder outside the checkout that later runs and checkouts reuse:
#   $KV_CACHE_DIR/qt-<version>-mingw-static-<hash>   (KV_CACHE_DIR defaults to /var/cache/kolvex-tools)
# The hash covers the Qt source versions, the configure flags and the toolchain file (its
# comments aside), so a change of any of them builds a new Qt beside the old one.
# Prints the Qt prefix on stdout.
#   scripts/windows/qt.sh [jobs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
jobs=${1:-$(nproc 2>/dev/null || echo 2)}
cache=${KV_CACHE_DIR:-/var/cache/kolvex-tools}

say() { printf 'dev: %s\n' "$*" >&2; }
# shellcheck source=scripts/windows/cache.sh
. "$here/cache.sh"

base_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
qt_version=${base_version%%+*}

# Only what the tools and their tests use: Core, Gui, Widgets, Test, the windows and offscreen
# platform plugins (not the second, Direct2D one), no PDF or ODF writers, no colour or font
# dialogs, wizards or Vista style (the windows use Fusion); every third-party library bundled.
# The pictures are rendered at build time, so no SVG module is needed.
common_flags=(
  -G Ninja
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DQT_GENERATE_SBOM=OFF
)
base_flags=(
  -DFEATURE_static_runtime=ON
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_opengl=OFF
  -DINPUT_opengl=no
  -DFEATURE_vulkan=OFF
  -DFEATURE_tabletevent=OFF
  -DFEATURE_icu=OFF
  -DFEATURE_zstd=OFF
  -DFEATURE_jpeg=OFF
  -DFEATURE_testlib=ON
  -DFEATURE_direct2d1_1=OFF
  -DFEATURE_pdf=OFF
  -DFEATURE_textodfwriter=OFF
  -DFEATURE_colordialog=OFF
  -DFEATURE_fontdialog=OFF
  -DFEATURE_wizard=OFF
  -DFEATURE_style_windowsvista=OFF
  -DFEATURE_freetype=ON
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_textmarkdownreader=OFF
)

key=$( { echo "$base_version"; printf '%s\n' "${common_flags[@]}" "${base_flags[@]}"; grep -v '^[[:space:]]*#' "$root/cmake/mingw-w64-x86_64.cmake"; } | sha256sum | cut -c1-12)
prefix=$cache/qt-$qt_version-mingw-static-$key
reuse_or_lock "$prefix" "$key"

base_src=$(fetch_source qt6-base "$base_version")

toolchain=$cache/toolchain-$key.cmake
cp "$root/cmake/mingw-w64-x86_64.cmake" "$toolchain"
work=$cache/build-$key
# Qt keeps its install prefix inside the libraries, so it is built right into its place; the
# marker written last tells a finished Qt from an interrupted one.
rm -rf "$work" "$prefix"
mkdir -p "$work"
start=$(date +%s)
say "building static Qt $qt_version for Windows into $prefix with $jobs jobs (a first build takes a while)"
cmake -S "$base_src" -B "$work/qtbase" "${common_flags[@]}" "${base_flags[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" >"$work/qtbase-configure.log" 2>&1 || {
  tail -40 "$work/qtbase-configure.log" >&2; say "Qt configure failed: $work/qtbase-configure.log"; exit 1; }
cmake --build "$work/qtbase" -j "$jobs" >"$work/qtbase-build.log" 2>&1 || {
  tail -40 "$work/qtbase-build.log" >&2; say "Qt build failed: $work/qtbase-build.log"; exit 1; }
cmake --install "$work/qtbase" >/dev/null
# The licences of Qt and of the third-party code it bundles, shipped with the programs.
mkdir -p "$prefix/licenses/3rdparty"
cp "$base_src/LICENSES/LGPL-3.0-only.txt" "$base_src/LICENSES/GPL-3.0-only.txt" "$prefix/licenses/"
for dir in "$base_src"/src/3rdparty/*/; do
  find "$dir" -maxdepth 2 -type f \( -iname 'LICEN[CS]E*' -o -iname 'COPYING*' -o -iname 'FTL.TXT' \) |
    while read -r f; do cp "$f" "$prefix/licenses/3rdparty/$(basename "$dir")-$(basename "$f")"; done
done
echo "$qt_version $(( $(date +%s) - start ))s $jobs jobs" >"$prefix/.complete"
rm -rf "$work"
say "static Qt built in $(( $(date +%s) - start )) s"
echo "$prefix"
