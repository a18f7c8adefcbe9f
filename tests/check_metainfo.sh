#!/usr/bin/env bash
# The metainfo the build made passes AppStream's pedantic validation, with
# its network checks, warning of nothing (but what appstream_accepted.sh
# accepts); names its translations; and carries each shipped language for
# its summary, description and every release's notes.
#   check_metainfo.sh METAINFO LANGUAGE...
set -euo pipefail
metainfo=$1
shift
# shellcheck source=tests/appstream_accepted.sh
. "$(dirname "$0")/appstream_accepted.sh"
report=$(appstreamcli validate --pedantic "${appstream_overrides[@]}" "$metainfo") || { echo "$report"; exit 1; }
status=0
# E: errors, W: warnings; I: and P: are advice.
if grep -E '^[EW]:' <<<"$report"; then status=1; fi
grep -q '<translation type="gettext">osprine</translation>' "$metainfo" ||
  { echo "no gettext translation domain"; status=1; }
releases=$(grep -c '<release ' "$metainfo")
for lang in "$@"; do
  grep -q "<summary xml:lang=\"$lang\">" "$metainfo" || { echo "no $lang summary"; status=1; }
  # The description's paragraphs, and each release's.
  paragraphs=$(grep -c "<p xml:lang=\"$lang\">" "$metainfo" || true)
  [ "$paragraphs" -ge $((releases + 1)) ] ||
    { echo "$lang: $paragraphs translated paragraphs for $releases releases"; status=1; }
done
exit $status
