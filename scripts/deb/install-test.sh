#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package as a user gets it, in a fresh Debian 12 root (scripts/debian-root.sh):
# apt-get installs it with its dependencies, kvtool --version runs, each window shows on a
# virtual X server (Xvfb), and apt-get remove leaves nothing of it behind: the files after a
# second install, run and remove are the files after the first install and remove, and none of
# the package's own files is left.
#   scripts/deb/install-test.sh PACKAGE.deb WORK_DIR
# Exits 77, saying why, where no root can be made.
set -euo pipefail
deb=$(readlink -f "$1")
work=$2
here=$(cd "$(dirname "$0")" && pwd)
say() { printf 'dev: deb: %s\n' "$*" >&2; }
status=0
fail() { say "FAIL: $*"; status=1; }

root=$work/root
# A run that was killed keeps its mounts: taken down first, so that removing the old root never
# reaches the host's /dev or the cache through them.
umount -l "$root/var/cache/apt/archives" 2>/dev/null || true
umount -R -l "$root/dev" 2>/dev/null || true
umount -l "$root/proc" 2>/dev/null || true
rm -rf --one-file-system "$work"
mkdir -p "$work"
made=0
"$here/../debian-root.sh" "$root" >&2 || made=$?
[ "$made" -eq 0 ] || { [ "$made" -eq 77 ] && exit 77; say "no Debian root was made"; exit 1; }
# The downloaded packages are kept between runs.
archives=${KV_CACHE_DIR:-/var/cache/kolvex-tools}/deb-test-archives
mkdir -p "$archives/partial"
cleanup() {
  umount -l "$root/var/cache/apt/archives" 2>/dev/null || true
  umount -R -l "$root/dev" 2>/dev/null || true
  umount -l "$root/proc" 2>/dev/null || true
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --bind "$archives" "$root/var/cache/apt/archives"
in_root() { chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
apt_get() { in_root env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o Dpkg::Use-Pty=0 "$@" >>"$work/apt.log" 2>&1; }

apt_get update || { tail -5 "$work/apt.log" >&2; exit 77; }
# What the test itself needs, before anything is compared.
apt_get install --no-install-recommends xvfb xauth x11-utils || { tail -20 "$work/apt.log" >&2; say "the test's X tools did not install"; exit 1; }
cp "$deb" "$root/tmp/package.deb"
package=$(dpkg-deb -f "$deb" Package)

# Every file and link outside the kernel's, the temporary and the cache folders.
files() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./sys -o -path ./tmp -o -path ./run \
    -o -path ./var/cache -o -path ./var/log -o -path ./var/lib/apt -o -path ./var/lib/dpkg \) -prune -o \
    ! -type d -print | sort)
}

# Starts a program under the root's Xvfb and waits for a top-level window whose name holds the
# given text; the program is then ended.
shows_window() {
  local title=$1
  shift
  in_root xvfb-run -a -s '-screen 0 1280x1024x24' /bin/sh -c '
    title=$1; shift
    "$@" >/tmp/program.log 2>&1 & pid=$!
    i=0
    while [ $i -lt 300 ]; do
      if xwininfo -root -tree 2>/dev/null | grep -F -- "$title" >/dev/null; then kill $pid; wait $pid 2>/dev/null; exit 0; fi
      kill -0 $pid 2>/dev/null || break
      sleep 0.1; i=$((i + 1))
    done
    kill $pid 2>/dev/null; cat /tmp/program.log >&2; exit 1' sh "$title" "$@"
}

cycle() {
  apt_get install "/tmp/package.deb" || { tail -20 "$work/apt.log" >&2; fail "apt-get install of the package failed"; return; }
  in_root dpkg-query -W -f='${db:Status-Abbrev}' "$package" | grep -q '^ii' || fail "the package is not installed"
}

cycle
apt_get remove "$package" || fail "apt-get remove failed"
files >"$work/first"

cycle
version=$(in_root kvtool --version 2>&1) || fail "kvtool --version failed: $version"
say "$version"
shows_window "Kolvex" kolvex || fail "kolvex showed no window"
shows_window "Norvane" norvane || fail "norvane showed no window"
# rovint edits the carindex.def beside itself: copied into a game's folder, as its manual says,
# beside a car index of 82 empty records.
in_root mkdir -p /root/game
cp "$root/usr/bin/rovint" "$root/root/game/rovint"
head -c $((82 * 168)) /dev/zero >"$root/root/game/carindex.def"
shows_window "carindex.def" /root/game/rovint || fail "rovint showed no window"
rm -rf "$root/root/game"
apt_get remove "$package" || fail "apt-get remove failed"
files >"$work/second"

if ! diff "$work/first" "$work/second" >"$work/diff"; then
  fail "install, run and remove left files behind or took some away:"; cat "$work/diff" >&2
fi
# None of the package's files is left (the folders it shares with others may stay).
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | while read -r path; do
  [ ! -e "$root$path" ] || echo "$path"
done >"$work/left"
[ ! -s "$work/left" ] || { fail "apt-get remove left the package's files:"; cat "$work/left" >&2; }
in_root dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^ii' && fail "the package is still installed after apt-get remove"
[ "$status" -eq 0 ] && say "installed, ran and removed in a fresh Debian root"
exit "$status"
