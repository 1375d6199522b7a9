# SPDX-License-Identifier: MIT
# The Windows cross-build: static Qt from the cache (built when missing), the tools and tests
# cross-built into build-windows/, each test later run under Wine in the build's own prefix.
# Sourced by ./dev, which provides root, jobs, say, need_packages, build_preset and samples.

windows_dir=$root/build-windows
wine_prefix=$windows_dir/wine
wine_fonts=$windows_dir/fonts

windows_build() {
  need_packages "${base_packages[@]}" "${windows_packages[@]}"
  local qt start
  start=$(date +%s)
  qt=$(scripts/windows/qt.sh "$jobs")
  local libs roots
  libs=$(scripts/windows/workbook-libs.sh "$jobs")
  roots="$qt;$libs"
  local qt_package
  qt_package=qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev)
  local args=(-G Ninja -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
    -DCMAKE_PREFIX_PATH="$roots" -DCMAKE_FIND_ROOT_PATH="$roots"
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DKV_GTEST_SOURCE_DIR=/usr/src/googletest -DKV_WERROR="${KV_WERROR:-OFF}"
    "-DKV_QT_SOURCE=Debian 12's source package ${qt_package%%=*}, version ${qt_package#*=}
(on Debian: apt-get source $qt_package)"
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$root/scripts/windows/wine-run.sh;$wine_prefix;$wine_fonts")
  # Configured again from scratch whenever the Qt or any of these settings change.
  if [ "$(cat "$windows_dir/.configured" 2>/dev/null)" != "${args[*]}" ]; then
    rm -f "$windows_dir/CMakeCache.txt"
    cmake -S "$root" -B "$windows_dir" "${args[@]}" >/dev/null
    echo "${args[*]}" >"$windows_dir/.configured"
  fi
  say "cross-building for Windows into build-windows/"
  cmake --build "$windows_dir" -j "$jobs"
  say "Windows build done in $(( $(date +%s) - start )) s"
}
