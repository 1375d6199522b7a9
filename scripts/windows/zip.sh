# SPDX-License-Identifier: MIT
# The Windows zip: packed and checked, then its programs started under Wine.
# Sourced by ./dev, which provides root, jobs, say, need_packages, build_preset and samples.

# The zip: the three programs, the README for Windows, our licence and those of Qt and the runtime,
# and the source of this version so that the programs can be relinked against another Qt.
windows_package() {
  local qt version name stage top zipfile p status=0
  qt=$(scripts/windows/qt.sh "$jobs")
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows_dir/CMakeCache.txt")
  name=kolvex-tools-$version-windows-x64
  stage=$windows_dir/package
  top=$stage/$name
  zipfile=$windows_dir/$name.zip
  rm -rf "$stage" "$zipfile"
  cmake --install "$windows_dir" --prefix "$top" --component Runtime >/dev/null
  x86_64-w64-mingw32-strip "$top"/*.exe
  mkdir -p "$top/licenses/qt" "$top/licenses/runtime" "$top/source"
  cp -r "$qt/licenses/." "$top/licenses/qt/"
  mkdir -p "$top/licenses/workbook" && cp -r "$(scripts/windows/workbook-libs.sh "$jobs")/licenses/." "$top/licenses/workbook/"
  cp /usr/share/doc/mingw-w64-common/copyright "$top/licenses/runtime/mingw-w64.txt"
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$top/licenses/runtime/gcc.txt"
  if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$root" archive --format=zip --prefix="kolvex-tools-$version/" -o "$top/source/kolvex-tools-$version-source.zip" HEAD
  fi
  (cd "$stage" && zip -qr9 "$zipfile" "$name")
  # What a user gets: the three programs alone, needing no DLL beyond Windows' own.
  for p in kolvex rovint norvane kvtool; do
    if [ ! -s "$top/$p.exe" ]; then
      say "zip: $p.exe missing"; status=1; continue
    fi
    if x86_64-w64-mingw32-objdump -p "$top/$p.exe" | grep -iE 'DLL Name: (qt|lib|.*pthread|.*stdc|.*gcc)'; then
      say "zip: $p.exe needs a DLL that Windows does not have"; status=1
    fi
    # Windows 10 in the headers: the oldest system and subsystem the program runs on.
    local headers
    headers=$(x86_64-w64-mingw32-objdump -p "$top/$p.exe")
    grep -Eq '^MajorOSystemVersion[[:space:]]+10$' <<<"$headers" && grep -Eq '^MajorSubsystemVersion[[:space:]]+10$' <<<"$headers" &&
      grep -Eq '^MinorOSystemVersion[[:space:]]+0$' <<<"$headers" && grep -Eq '^MinorSubsystemVersion[[:space:]]+0$' <<<"$headers" ||
      { say "zip: $p.exe does not declare Windows 10.0 as its system and subsystem version"; status=1; }
    local resources
    resources=$(wrestool -l "$top/$p.exe")
    grep -q 'type=group_icon' <<<"$resources" && grep -q 'type=version' <<<"$resources" ||
      { say "zip: $p.exe lacks its icon or version information"; status=1; }
    # The application manifest (resource type 24): supported Windows, DPI awareness, common controls.
    if ! wrestool -x --raw --type=24 "$top/$p.exe" 2>/dev/null | grep -q 'PerMonitorV2' ||
       ! wrestool -x --raw --type=24 "$top/$p.exe" 2>/dev/null | grep -q 'Microsoft.Windows.Common-Controls'; then
      say "zip: $p.exe lacks its application manifest"; status=1
    fi
  done
  # kvtool.exe has an icon of its own, not one of the windows'.
  local icon
  for p in kolvex rovint norvane; do
    icon=$(wrestool -x --raw --type=3 "$top/kvtool.exe" 2>/dev/null | md5sum)
    [ "$icon" != "$(wrestool -x --raw --type=3 "$top/$p.exe" 2>/dev/null | md5sum)" ] ||
      { say "zip: kvtool.exe carries the icon of $p.exe"; status=1; }
  done
  [ -s "$top/README.txt" ] && [ -s "$top/LICENSE.txt" ] || { say "zip: README.txt or LICENSE.txt missing"; status=1; }
  # Notepad shows README.txt right when it is UTF-8 with a byte-order mark and CR LF line ends.
  if [ "$(head -c3 "$top/README.txt" | od -An -tx1 | tr -d ' ')" != efbbbf ] ||
     [ "$(tr -cd '\n' <"$top/README.txt" | wc -c)" -ne "$(grep -c $'\r$' "$top/README.txt")" ]; then
    say "zip: README.txt is not UTF-8 with a byte-order mark and CR LF line ends"; status=1
  fi
  [ -s "$top/licenses/fonts/fonts-liberation.txt" ] || { say "zip: the font's licence is missing"; status=1; }
  ls -l "$top"/*.exe | awk '{ printf "dev: %s %d bytes\n", $NF, $5 }' | sed "s|$top/||" >&2
  [ "$status" -eq 0 ] || return 1
  echo "$zipfile"
}

# The zip's programs, each alone in an empty folder, under Wine with the real Windows display.
windows_zip_smoke() {
  need_packages "${zip_test_packages[@]}"
  local zipfile
  zipfile=$(ls -t "$windows_dir"/kolvex-tools-*-windows-x64.zip | head -1)
  build_preset normal build kvsamples
  local dir
  dir=$(samples)
  # A prefix of its own, so that the suite's prefix stays headless.
  local prefix=$windows_dir/wine-zip
  if [ ! -f "$prefix/system.reg" ]; then
    WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' DISPLAY= /usr/lib/wine/wine64 wineboot --init </dev/null >/dev/null 2>&1
    WINEPREFIX=$prefix wineserver -w
  fi
  say "starting the zip's programs under Wine with the Windows display (Xvfb)"
  scripts/windows/zip-smoke.sh "$zipfile" "$dir" "$prefix"
}
