#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# lintian on the Debian package: every tag it reports is printed; an error fails, and so does a
# warning (the package has none to accept).
#   scripts/deb/lint.sh PACKAGE.deb
set -euo pipefail
deb=$1
status=0
out=$(lintian --display-level '>=pedantic' --tag-display-limit 0 "$deb" 2>&1) || status=$?
[ -z "$out" ] || printf '%s\n' "$out" | sed 's/^/dev: lintian: /' >&2
# lintian exits 1 when it reports tags, more when it could not check the package at all.
if [ "$status" -gt 1 ]; then
  echo "dev: lintian could not check $(basename "$deb") (exit $status)" >&2
  exit 1
fi
if grep -Eq '^[EW]: ' <<<"$out"; then
  echo "dev: lintian reports errors or warnings on $(basename "$deb")" >&2
  exit 1
fi
echo "dev: lintian: $(basename "$deb") has no error and no warning" >&2
