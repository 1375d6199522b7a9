#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A fresh Debian 12 root for the tests that need one: a copy of a minimal root (debootstrap
# minbase, made once and kept in $KV_CACHE_DIR, default /var/cache/kolvex-tools) that lists this
# system's mirror in both sources.list and debian.sources, as an installed system may, with this
# system's name resolution.
#   scripts/debian-root.sh DEST
# DEST must not exist. Exits 77, saying why, where no root can be made here.
set -euo pipefail
dest=${1:?usage: debian-root.sh DEST}
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root (chroot and debootstrap)"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"
cache=${KV_CACHE_DIR:-/var/cache/kolvex-tools}
base=$cache/debootstrap-bookworm-minbase
# The mirror apt uses here, so that the root reaches the network the way the system does.
mirror=$(sed -n 's/^URIs: *\([^ ]*debian\)\/*$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
mirror=${mirror:-$(sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\/debian\)\/* .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -1)}
mirror=${mirror:-http://deb.debian.org/debian}
if [ ! -x "$base/usr/bin/apt-get" ]; then
  echo "making the minimal Debian root $base once (debootstrap, a few minutes)"
  rm -rf "$base.tmp"
  mkdir -p "$cache"
  log=$(mktemp)
  debootstrap --variant=minbase bookworm "$base.tmp" "$mirror" >"$log" 2>&1 ||
    { tail -5 "$log"; rm -rf "$base.tmp" "$log"; skip "debootstrap could not make a root from $mirror"; }
  rm -f "$log"
  mv "$base.tmp" "$base"
fi
cp -a "$base" "$dest"
printf 'deb %s bookworm main\n' "$mirror" >"$dest/etc/apt/sources.list"
printf 'Types: deb\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
  "$mirror" >"$dest/etc/apt/sources.list.d/debian.sources"
cp /etc/resolv.conf "$dest/etc/resolv.conf" 2>/dev/null || true
