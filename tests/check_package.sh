#!/usr/bin/env bash
# Builds the Debian package as scripts/package does, twice, in two directories
# and under two umasks (a user's on Debian 13 is 002), and checks it: the two
# are identical byte for byte, it holds exactly the
# files the build installs, its program is hardened and reads its data under
# /usr, and lintian reports nothing at all, even with --pedantic -I.
#   check_package.sh SOURCE_DIR WORK_DIR GTK_VERSION
set -euo pipefail
# shellcheck source=tests/appstream_accepted.sh
. "$(dirname "$0")/appstream_accepted.sh"
src=$1 work=$2
export OSPRINE_GTK=$3
rm -rf "$work"
# A test installs nothing: the maintainer checks found every tool.
export OSPRINE_NO_DEPS=1
deb=$("$src/scripts/package" "$work/first")
again=$(umask 002 && "$src/scripts/package" "$work/second/elsewhere")
status=0
fail() { echo "$@"; status=1; }

cmp "$deb" "$again" || fail "two builds of the same tree differ: $deb $again"

# Exactly the files the build says it installs, and nothing else.
expected=$(sed 's#^#usr/#' "$work/first/installed-files.txt" | sort)
contents=$(dpkg-deb -c "$deb")
found=$(awk '$1 !~ /^d/ {print $6}' <<<"$contents" | sed 's#^\./##' | sort)
if [ "$found" != "$expected" ]; then
  echo "the package's files differ from the install list:"
  diff <(echo "$expected") <(echo "$found") || true
  status=1
fi

depends=$(dpkg-deb -f "$deb" Depends)
toolkit=libgtk2.0-0
[ "$OSPRINE_GTK" = 2 ] || toolkit=libgtk-3-0
grep -q "$toolkit" <<<"$depends" || fail "no dependency on $toolkit: $depends"
grep -q 'libstdc++' <<<"$depends" && fail "the program needs no C++ runtime: $depends"
# The shipped demo device runs on Python; the description names the toolkit.
suggests=$(dpkg-deb -f "$deb" Suggests)
[ "$suggests" = python3 ] || fail "suggests \"$suggests\", not python3"
name="GTK+ 2"
[ "$OSPRINE_GTK" = 2 ] || name="GTK 3"
grep -qF "is a $name desktop client" <<<"$(dpkg-deb -f "$deb" Description)" ||
  fail "the description does not say $name: $(dpkg-deb -f "$deb" Description)"

dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/bin/osprine
grep -qa '/usr/share/osprine/pixmaps' "$program" ||
  fail "the packaged program does not look under /usr"
grep -qaF -e "$work" -e "$src" "$program" && fail "a build or source path is in the program"
# Whole outputs first: grep -q ending a pipe early would fail it under pipefail.
dynamic=$(readelf -d "$program") sections=$(readelf -S "$program") symbols=$(nm -D "$program")
grep -q 'BIND_NOW' <<<"$dynamic" || fail "not linked with -z now"
grep -q '\.comment' <<<"$sections" && fail "the program keeps its .comment section"
grep -q '__stack_chk_fail' <<<"$symbols" || fail "no stack protector"
fortified=$(grep -v '__stack_chk_fail' <<<"$symbols" | grep '_chk@' || true)
[ -n "$fortified" ] || fail "no fortified calls"

# The installed tree as a whole: desktop entry, metainfo and icon together.
appstreamcli validate-tree --pedantic "${appstream_overrides[@]}" "$work/root" >/dev/null ||
  fail "$(appstreamcli validate-tree --pedantic "${appstream_overrides[@]}" "$work/root")"

report=$(lintian --pedantic -I "${lintian_accepted[@]}" "$deb" 2>&1 | grep -v '^running with root privileges' || true)
[ -z "$report" ] || fail "lintian reports: $report"
exit $status
