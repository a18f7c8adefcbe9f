#!/usr/bin/env bash
# Every release is named alike everywhere: the project's version is the
# newest, and NEWS, the metainfo's releases and the Debian change log list
# the same versions, newest first, NEWS and the metainfo with the same dates;
# the README installs this version's package.
#   check_releases.sh SOURCE_DIR VERSION
set -euo pipefail
src=$1 version=$2
news=$(sed -n 's/^osprine \([0-9][0-9.]*\) (\([0-9-]*\))$/\1 \2/p' "$src/NEWS")
metainfo=$(sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' \
  "$src/data/osprine.metainfo.xml.in")
changelog=$(sed -n 's/^osprine (\([^)]*\)) .*/\1/p' "$src/data/changelog")
status=0
if [ "$news" != "$metainfo" ]; then
  echo "NEWS and the metainfo list other releases:"
  diff <(echo "$news") <(echo "$metainfo") || true
  status=1
fi
if [ "$(cut -d' ' -f1 <<<"$news")" != "$changelog" ]; then
  echo "NEWS and data/changelog list other versions:"
  diff <(cut -d' ' -f1 <<<"$news") <(echo "$changelog") || true
  status=1
fi
newest=$(head -n1 <<<"$news" | cut -d' ' -f1)
[ "$newest" = "$version" ] || { echo "the project is $version, but NEWS begins with ${newest:-nothing}"; status=1; }
grep -q "osprine_${version}_amd64.deb" "$src/README.md" ||
  { echo "the README's install command names another package than osprine_${version}"; status=1; }
grep -q "^\.TH OSPRINE 1 .*\"osprine @PROJECT_VERSION@\"" "$src/data/osprine.1.in" ||
  { echo "the manual does not take its version from the project"; status=1; }
exit $status
