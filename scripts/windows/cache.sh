# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the scripts that build into the cache folder $cache (they set $cache, $here and say).

# Prints prefix and ends the script when the build there is complete. Otherwise takes the lock
# $cache/.lock-NAME (file descriptor 9, held until the script ends) and looks again, since a run
# that held the lock meanwhile may have finished the same build.
reuse_or_lock() {
  local prefix=$1 name=$2
  if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
  fi
  mkdir -p "$cache"
  exec 9>"$cache/.lock-$name"
  flock 9
  if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
  fi
}

# Debian's source package PACKAGE at VERSION, fetched through a private apt set-up under the cache
# folder (the system's apt configuration is only read) and unpacked once into $cache/src; prints
# the unpacked tree.
fetch_source() {
  local package=$1 version=$2 dir
  dir=$cache/src/$package-$version
  if [ ! -f "$dir/.unpacked" ]; then
    say "fetching the Debian source of $package $version"
    rm -rf "$dir"
    "$here/apt-source.sh" fetch "$cache/apt" "$package" "$version" "$dir" || exit 1
    touch "$dir/.unpacked"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -1
}
