#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Khronos glTF validator (npm package gltf-validator, pinned) for the tests of the glTF
# export, installed once into a cache folder outside the checkout that later runs reuse:
#   $KV_CACHE_DIR/npm/gltf-validator-<version>   (KV_CACHE_DIR defaults to /var/cache/kolvex-tools)
# Prints the package's folder. Needs node and npm (Debian's nodejs and npm when missing).
set -euo pipefail
version=2.0.0-dev.3.10
cache=${KV_CACHE_DIR:-/var/cache/kolvex-tools}
prefix=$cache/npm/gltf-validator-$version
package=$prefix/node_modules/gltf-validator
if [ ! -f "$package/package.json" ]; then
  mkdir -p "$cache/npm"
  tmp=$(mktemp -d "$cache/npm/.install-XXXXXX")
  chmod 755 "$tmp"
  trap 'rm -rf "$tmp"' EXIT
  # Installed beside and moved into place whole, so that a broken install leaves nothing behind.
  npm install --prefix "$tmp" --no-audit --no-fund --no-save --loglevel=error "gltf-validator@$version" >&2
  rm -rf "$prefix"
  mv "$tmp" "$prefix"
  trap - EXIT
fi
echo "$package"
