#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the workbook's libraries statically for 64-bit Windows from Debian's own source packages
# (the versions of the host's): zlib and its minizip, expat and libxlsxwriter (on minizip), into a
# cache folder outside the checkout that later runs reuse:
#   $KV_CACHE_DIR/workbook-libs-mingw-<hash>   (KV_CACHE_DIR defaults to /var/cache/kolvex-tools)
# The hash covers the source versions, this script and the toolchain file. Prints the prefix.
#   scripts/windows/workbook-libs.sh [jobs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
jobs=${1:-$(nproc 2>/dev/null || echo 2)}
cache=${KV_CACHE_DIR:-/var/cache/kolvex-tools}
triple=x86_64-w64-mingw32

say() { printf 'dev: %s\n' "$*" >&2; }
# shellcheck source=scripts/windows/cache.sh
. "$here/cache.sh"

source_version() { dpkg-query -W -f='${source:Version}' "$1"; }
zlib_version=$(source_version zlib1g)
expat_version=$(source_version libexpat1)
xlsx_version=$(source_version libxlsxwriter-dev)

key=$( { echo "$zlib_version $expat_version $xlsx_version"; cat "$0"; grep -v '^[[:space:]]*#' "$root/cmake/mingw-w64-x86_64.cmake"; } |
  sha256sum | cut -c1-12)
prefix=$cache/workbook-libs-mingw-$key
reuse_or_lock "$prefix" "workbook-$key"

zlib_src=$(fetch_source zlib "$zlib_version")
expat_src=$(fetch_source expat "$expat_version")
xlsx_src=$(fetch_source libxlsxwriter "$xlsx_version")

work=$cache/build-workbook-$key
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include" "$prefix/lib" "$prefix/licenses"
start=$(date +%s)
say "building the workbook libraries for Windows into $prefix"
log=$work/build.log
fail() { tail -40 "$log" >&2; say "$1 failed: $log"; exit 1; }
cc=$triple-gcc-posix
ar=$triple-ar

# zlib and minizip: plain C, compiled file by file.
cp -r "$zlib_src" "$work/zlib"
(
  cd "$work/zlib" || exit 1
  mkdir -p objects minizip "$prefix/include/minizip" || exit 1
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees \
    uncompr zutil; do
    $cc -O2 -c $f.c -o objects/$f.o || exit 1
  done
  $ar rcs "$prefix/lib/libz.a" objects/*.o || exit 1
  cp zlib.h zconf.h "$prefix/include/" || exit 1
  for f in ioapi unzip zip; do
    $cc -O2 -I. -c contrib/minizip/$f.c -o minizip/$f.o || exit 1
  done
  $ar rcs "$prefix/lib/libminizip.a" minizip/*.o || exit 1
  cp contrib/minizip/ioapi.h contrib/minizip/unzip.h contrib/minizip/zip.h contrib/minizip/crypt.h \
    "$prefix/include/minizip/" || exit 1
) >"$log" 2>&1 || fail "zlib and minizip"

toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release -G Ninja
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix")
cmake -S "$expat_src/expat" -B "$work/expat" "${toolchain[@]}" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
  -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF \
  >>"$log" 2>&1 || fail "expat's configure"
# Debian's patches test "#if XML_DTD == 1", which the CMake build's configuration header defines
# with no value.
sed -i 's/^#define XML_DTD$/#define XML_DTD 1/; s/^#define XML_GE$/#define XML_GE 1/' "$work/expat/expat_config.h"
cmake --build "$work/expat" -j "$jobs" >>"$log" 2>&1 && cmake --install "$work/expat" >>"$log" 2>&1 || fail "expat"

# libxlsxwriter on the minizip above (not its bundled copy, whose names would clash with it),
# compiled file by file with its own temporary-file and MD5 code.
(
  cd "$xlsx_src" || exit 1
  mkdir -p "$work/xlsxwriter" || exit 1
  for f in src/*.c third_party/tmpfileplus/tmpfileplus.c third_party/md5/md5.c third_party/dtoa/emyg_dtoa.c; do
    [ -f "$f" ] || continue
    $cc -O2 -DUSE_SYSTEM_MINIZIP -Iinclude -I"$prefix/include" -I"$prefix/include/minizip" -c "$f" \
      -o "$work/xlsxwriter/$(basename "$f" .c).o" || exit 1
  done
  $ar rcs "$prefix/lib/libxlsxwriter.a" "$work"/xlsxwriter/*.o || exit 1
  cp -r include/xlsxwriter include/xlsxwriter.h "$prefix/include/" || exit 1
) >>"$log" 2>&1 || fail "libxlsxwriter"

# Their licences, shipped with the programs.
cp "$zlib_src/debian/copyright" "$prefix/licenses/zlib-copyright"
cp "$expat_src/expat/COPYING" "$prefix/licenses/expat-COPYING"
cp "$xlsx_src/License.txt" "$prefix/licenses/libxlsxwriter-License.txt" 2>/dev/null ||
  cp "$xlsx_src/debian/copyright" "$prefix/licenses/libxlsxwriter-copyright"
echo "$(( $(date +%s) - start ))s" >"$prefix/.complete"
rm -rf "$work"
say "workbook libraries built in $(( $(date +%s) - start )) s"
echo "$prefix"
