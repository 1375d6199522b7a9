#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The private apt set-up of scripts/windows/apt-source.sh.
#   apt_source_test.sh SOURCE_DIR list
#       the source list derived from one-line and deb822 files, alone and together
#   apt_source_test.sh SOURCE_DIR fetch
#       as root: a source fetch in a debootstrap root that lists one mirror in both sources.list and
#       debian.sources leaves the root's apt configuration as it was, and apt-get update still
#       works there. The root is made once and kept in $KV_CACHE_DIR (default
#       /var/cache/kolvex-tools); exits 77 (skipped) where it cannot be made.
set -euo pipefail
src=$1
script=$src/scripts/windows/apt-source.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

list_cases() {
  local key=/usr/share/keyrings/debian-archive-keyring.gpg
  # name | sources.list | debian.sources | expected list
  local names=() lists=() debs=() wants=()
  names+=("sources.list alone")
  lists+=("# comment
deb http://deb.example/debian bookworm main contrib
deb [arch=amd64 signed-by=$key] http://deb.example/debian-security/ bookworm-security main
deb-src http://deb.example/debian bookworm main")
  debs+=("")
  wants+=("Types: deb-src
URIs: http://deb.example/debian
Suites: bookworm
Components: main contrib

Types: deb-src
URIs: http://deb.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: $key")

  names+=("debian.sources alone, a disabled stanza and two suites")
  lists+=("")
  debs+=("Types: deb
# http://snapshot.example/archive
URIs: http://deb.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: $key

Types: deb
URIs: http://other.example/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb-src
URIs: http://source.example/debian
Suites: bookworm
Components: main")
  wants+=("Types: deb-src
URIs: http://deb.example/debian
Suites: bookworm
Components: main
Signed-By: $key

Types: deb-src
URIs: http://deb.example/debian
Suites: bookworm-updates
Components: main
Signed-By: $key")

  names+=("both files list one mirror, with and without Signed-By")
  lists+=("deb http://deb.example/debian bookworm main")
  debs+=("Types: deb deb-src
URIs: http://deb.example/debian/
Suites: bookworm
Components: main non-free-firmware
Signed-By: $key")
  wants+=("Types: deb-src
URIs: http://deb.example/debian
Suites: bookworm
Components: main non-free-firmware
Signed-By: $key")

  names+=("a key block inside Signed-By")
  lists+=("")
  debs+=("Types: deb
URIs: http://deb.example/debian
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGP
 -----END PGP PUBLIC KEY BLOCK-----")
  wants+=("Types: deb-src
URIs: http://deb.example/debian
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGP
 -----END PGP PUBLIC KEY BLOCK-----")

  names+=("no archive at all")
  lists+=("")
  debs+=("")
  wants+=("")

  local i etc got
  for i in "${!names[@]}"; do
    etc=$work/case$i
    mkdir -p "$etc/sources.list.d"
    [ -z "${lists[$i]}" ] || printf '%s\n' "${lists[$i]}" >"$etc/sources.list"
    [ -z "${debs[$i]}" ] || printf '%s\n' "${debs[$i]}" >"$etc/sources.list.d/debian.sources"
    got=$("$script" list "$etc")
    if [ "$got" != "${wants[$i]}" ]; then
      fail "${names[$i]}: got"
      printf '%s\n' "$got" >&2
      echo "--- expected" >&2
      printf '%s\n' "${wants[$i]}" >&2
    fi
  done
  # Without any archive the fetch says so and what to do, and fails.
  local out
  if out=$(KV_APT_ETC=$work/case4 "$script" fetch "$work/state" base-files 1 "$work/dest" 2>&1); then
    fail "a fetch without any archive succeeded"
  fi
  grep -q 'no Debian archive is configured' <<<"$out" || fail "no archive: unclear message: $out"
}

skip() { echo "SKIPPED: $*"; exit 77; }

fetch_case() {
  local root=$work/root
  local made=0
  "$src/scripts/debian-root.sh" "$root" || made=$?
  [ "$made" -eq 0 ] || { [ "$made" -eq 77 ] && exit 77; fail "no Debian root was made"; return; }
  local mirror
  mirror=$(sed -n 's/^deb \([^ ]*\) .*/\1/p' "$root/etc/apt/sources.list")
  (cd "$root/etc/apt" && find . -type f -exec sha256sum {} + | sort) >"$work/before"
  chroot "$root" apt-get update -qq >"$work/update0.log" 2>&1 ||
    { cat "$work/update0.log"; skip "the root's apt cannot reach $mirror"; }
  local version
  version=$(chroot "$root" dpkg-query -W -f='${Version}' base-files)
  # The fetch reads the root's apt configuration and keeps its own state in the root's /var/tmp.
  KV_APT_ETC=$root/etc/apt "$script" fetch "$root/var/tmp/kolvex-apt" base-files "$version" "$root/var/tmp/base-files" ||
    fail "the source fetch failed"
  ls "$root/var/tmp/base-files"/base-files_*.dsc >/dev/null 2>&1 || fail "no base-files source was fetched"
  [ -d "$root/var/tmp/base-files/base-files-${version%%+*}" ] || [ -n "$(find "$root/var/tmp/base-files" -mindepth 1 -maxdepth 1 -type d)" ] ||
    fail "the source was not unpacked"
  (cd "$root/etc/apt" && find . -type f -exec sha256sum {} + | sort) >"$work/after"
  diff "$work/before" "$work/after" >&2 || fail "the fetch changed the root's apt configuration"
  chroot "$root" apt-get update -qq >"$work/update1.log" 2>&1 || { cat "$work/update1.log" >&2; fail "apt-get update fails in the root after the fetch"; }
  if grep -q 'Conflicting values' "$work/update1.log"; then fail "apt reports conflicting entries after the fetch"; fi
}

case "$2" in
  list) list_cases ;;
  fetch) fetch_case ;;
  *) echo "usage: apt_source_test.sh SOURCE_DIR list|fetch" >&2; exit 2 ;;
esac
[ "$status" -eq 0 ] && echo "passed"
exit "$status"
