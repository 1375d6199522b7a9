#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the sample files (tree.klz, carindex.def, textdb_en.def) into a folder:
#   scripts/samples.sh KVSAMPLES DIR            writes only the files that DIR lacks
#   scripts/samples.sh KVSAMPLES DIR --fresh    writes all of them again, replacing edited ones
# KVSAMPLES is the sample generator program. Files the user has edited are kept unless --fresh.
set -euo pipefail
kvsamples=$1
dir=$2
fresh=${3:-}
mkdir -p "$dir"
new=$(mktemp -d "$dir/.new.XXXXXX")
trap 'rm -rf "$new"' EXIT
"$kvsamples" "$new" >/dev/null
for path in "$new"/*; do
  name=$(basename "$path")
  if [ "$fresh" = --fresh ] || [ ! -e "$dir/$name" ]; then
    mv -f "$path" "$dir/$name"
    echo "$dir/$name"
  fi
done
