#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fetches and unpacks a Debian source package through a private apt set-up, writing nothing into
# the system's apt configuration, lists or caches. Its source list holds one deb-src entry for
# each archive and suite that the system's apt lists (one-line sources.list and *.list files,
# deb822 *.sources files, with or without Signed-By), each once, and lives under STATE beside its
# own lists, archive and state folders.
#   apt-source.sh fetch STATE PACKAGE VERSION DESTDIR   unpack PACKAGE=VERSION into DESTDIR
#   apt-source.sh list [ETC]                            print the derived source list (deb822)
# ETC (default: $KV_APT_ETC, else /etc/apt) is the apt configuration the entries come from.
set -euo pipefail

say() { printf 'dev: %s\n' "$*" >&2; }

# The system's entries as "uri<TAB>suite<TAB>components<TAB>signed-by<TAB>trusted", in the order
# apt reads them. A Signed-By that holds a key block keeps its line breaks as \n.
entries() {
  local etc=$1 f
  local one_line=() deb822=()
  [ -f "$etc/sources.list" ] && one_line+=("$etc/sources.list")
  for f in "$etc"/sources.list.d/*.list; do [ -f "$f" ] && one_line+=("$f"); done
  for f in "$etc"/sources.list.d/*.sources; do [ -f "$f" ] && deb822+=("$f"); done
  if [ ${#one_line[@]} -gt 0 ]; then
    awk '
      { sub(/#.*/, "") }
      $1 != "deb" { next }
      {
        signed = ""; trusted = ""; i = 2
        if ($2 ~ /^\[/) {
          opts = ""
          for (; i <= NF; i++) { opts = opts " " $i; if ($i ~ /\]$/) { i++; break } }
          gsub(/[\[\]]/, "", opts)
          n = split(opts, o, " ")
          for (k = 1; k <= n; k++) {
            if (o[k] ~ /^signed-by=/) { signed = substr(o[k], 11) }
            if (o[k] ~ /^trusted=/) { trusted = substr(o[k], 9) }
          }
        }
        uri = $i; suite = $(i + 1); comps = ""
        for (k = i + 2; k <= NF; k++) comps = comps (comps == "" ? "" : " ") $k
        if (uri != "" && suite != "") printf "%s\t%s\t%s\t%s\t%s\n", uri, suite, comps, signed, trusted
      }' "${one_line[@]}"
  fi
  if [ ${#deb822[@]} -gt 0 ]; then
    # Each file ends its last stanza; a stanza is a run of non-blank lines, continued lines start
    # with white space, "#" lines are comments.
    local file
    for file in "${deb822[@]}"; do
      awk '
        function flush(   nt, nu, ns, t, u, s, a, b, c, isdeb) {
          if (enabled != "no" && types != "") {
            nt = split(types, t, " "); isdeb = 0
            for (a = 1; a <= nt; a++) if (t[a] == "deb") isdeb = 1
            if (isdeb) {
              nu = split(uris, u, " "); ns = split(suites, s, " ")
              for (b = 1; b <= nu; b++) for (c = 1; c <= ns; c++)
                printf "%s\t%s\t%s\t%s\t%s\n", u[b], s[c], comps, signed, trusted
            }
          }
          types = uris = suites = comps = signed = trusted = enabled = ""; last = ""
        }
        /^#/ { next }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]/ {
          line = $0; sub(/^[ \t]+/, "", line)
          if (last == "signed-by") signed = signed "\\n" line
          else if (last == "types") types = types " " line
          else if (last == "uris") uris = uris " " line
          else if (last == "suites") suites = suites " " line
          else if (last == "components") comps = comps " " line
          next
        }
        {
          key = tolower(substr($0, 1, index($0, ":") - 1)); value = substr($0, index($0, ":") + 1)
          sub(/^[ \t]+/, "", value); sub(/[ \t]+$/, "", value)
          last = key
          if (key == "types") types = value
          else if (key == "uris") uris = value
          else if (key == "suites") suites = value
          else if (key == "components") comps = value
          else if (key == "signed-by") signed = value
          else if (key == "trusted") trusted = value
          else if (key == "enabled") enabled = tolower(value)
        }
        END { flush() }' "$file"
    done
  fi
}

# The private source list: one deb-src stanza per archive and suite (a URI's trailing slash aside),
# its components merged in order, the first Signed-By given for it.
source_list() {
  local etc=${1:-${KV_APT_ETC:-/etc/apt}}
  entries "$etc" | awk -F '\t' '
    {
      uri = $1; sub(/\/+$/, "", uri); key = uri "\t" $2
      if (!(key in seen)) { seen[key] = 1; order[++n] = key; u[key] = uri; s[key] = $2; c[key] = "" }
      m = split($3, comps, " ")
      for (k = 1; k <= m; k++) if (!((key, comps[k]) in has)) { has[key, comps[k]] = 1; c[key] = c[key] (c[key] == "" ? "" : " ") comps[k] }
      if (sig[key] == "" && $4 != "") sig[key] = $4
      if (tru[key] == "" && $5 != "") tru[key] = $5
    }
    END {
      for (i = 1; i <= n; i++) {
        key = order[i]
        if (i > 1) print ""
        print "Types: deb-src"; print "URIs: " u[key]; print "Suites: " s[key]
        # A flat suite ("./") has no components.
        if (c[key] != "") print "Components: " c[key]
        if (sig[key] != "") { v = sig[key]; gsub(/\\n/, "\n ", v); print "Signed-By:" (v ~ /^\n/ ? "" : " ") v }
        if (tru[key] != "") print "Trusted: " tru[key]
      }
    }'
}

fetch() {
  local state=$1 package=$2 version=$3 dest=$4
  local etc=${KV_APT_ETC:-/etc/apt}
  local list
  list=$(source_list "$etc")
  if [ -z "$list" ]; then
    say "no Debian archive is configured in $etc/sources.list or $etc/sources.list.d/: cannot fetch the source of $package"
    say "add the archive of Debian 12 to apt's sources (e.g. $etc/sources.list.d/debian.sources), or put the unpacked"
    say "source of $package $version into $dest"
    return 1
  fi
  mkdir -p "$state/sources.list.d" "$state/lists/partial" "$state/archives/partial" "$state/cache" "$state/state"
  # Written only when it changes, so that unchanged lists are not fetched anew.
  if [ "$(cat "$state/sources.list.d/kolvex-tools-src.sources" 2>/dev/null)" != "$list" ]; then
    printf '%s\n' "$list" >"$state/sources.list.d/kolvex-tools-src.sources"
  fi
  : >"$state/sources.list"
  local apt=(-o "Dir::Etc::SourceList=$state/sources.list" -o "Dir::Etc::SourceParts=$state/sources.list.d"
    -o "Dir::State=$state/state" -o "Dir::State::Lists=$state/lists" -o "Dir::State::status=/var/lib/dpkg/status"
    -o "Dir::Cache=$state/cache" -o "Dir::Cache::Archives=$state/archives"
    -o "Acquire::Languages=none")
  say "reading the source lists of the configured Debian archives (private apt state in $state)"
  if ! apt-get "${apt[@]}" update -qq >"$state/update.log" 2>&1; then
    cat "$state/update.log" >&2
    say "apt-get update of the source lists failed (list: $state/sources.list.d/kolvex-tools-src.sources)"
    return 1
  fi
  if ! apt-cache "${apt[@]}" showsrc "$package" 2>/dev/null | grep -qx "Version: $version"; then
    local found
    found=$(apt-cache "${apt[@]}" showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -u | tr '\n' ' ')
    say "the configured archives offer no source of $package $version (they offer: ${found:-none})."
    say "the installed package is from an archive that apt does not list, or it has been superseded there:"
    say "update $package's binary packages (apt-get install --only-upgrade) to a version the archives offer,"
    say "or put the unpacked source of $package $version into $dest"
    return 1
  fi
  mkdir -p "$dest"
  if ! (cd "$dest" && apt-get "${apt[@]}" source -qq "$package=$version") >"$state/source.log" 2>&1; then
    tail -20 "$state/source.log" >&2
    say "apt-get source $package=$version failed ($state/source.log)"
    return 1
  fi
}

case "${1:-}" in
  list) shift; source_list "$@" ;;
  fetch) shift; [ $# -eq 4 ] || { say "usage: apt-source.sh fetch STATE PACKAGE VERSION DESTDIR"; exit 2; }; fetch "$@" ;;
  *) say "usage: apt-source.sh fetch STATE PACKAGE VERSION DESTDIR | apt-source.sh list [ETC]"; exit 2 ;;
esac
