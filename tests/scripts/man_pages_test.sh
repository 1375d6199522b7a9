#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual pages against the programs: one page for each program, and kvtool's names every
# command that kvtool has, with its group, and every exit status.
#   man_pages_test.sh SOURCE_DIR KVTOOL
set -euo pipefail
man=$1/packaging/man
kvtool=$2
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
for program in kolvex rovint norvane kvtool; do
  [ -s "$man/$program.1" ] || fail "no manual page $program.1"
  grep -q "^\.TH ${program^^} 1 " "$man/$program.1" || fail "$program.1 has no .TH line for ${program^^}(1)"
done
# The commands of each group, as kvtool's help lists them.
groups=$("$kvtool" --help | sed -n '/^Subcommands:/,$s/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "$groups" ] || fail "kvtool --help lists no commands"
for group in $groups; do
  commands=$("$kvtool" "$group" --help | sed -n '/^Subcommands:/,$s/^  \([a-z][a-z-]*\) .*/\1/p')
  [ -n "$commands" ] || fail "kvtool $group --help lists no commands"
  for command in $commands; do
    grep -Eq "^\.BR \"$group $command \"" "$man/kvtool.1" || fail "kvtool.1 does not describe 'kvtool $group $command'"
  done
done
for code in 0 1 2; do
  sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$man/kvtool.1" | grep -q "^\.B $code\$" || fail "kvtool.1 does not give exit status $code"
done
[ "$status" -eq 0 ] && echo "passed"
exit "$status"
