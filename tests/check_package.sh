#!/usr/bin/env bash
# Builds the Debian package from a fresh /usr tree and checks what it holds.
#   check_package.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$1 work=$2
rm -rf "$work"
cmake -S "$src" -B "$work" -DCMAKE_INSTALL_PREFIX=/usr -DOSPRINE_GZIP_MANUAL=ON \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$work" --parallel >/dev/null
(cd "$work" && cpack >/dev/null)
deb=$(ls "$work"/osprine_*.deb)

# Exactly the files the build says it installs, and nothing else.
expected=$(sed 's#^#usr/#' "$work/installed-files.txt" | sort)
found=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's#^\./##' | sort)
status=0
if [ "$found" != "$expected" ]; then
  echo "the package's files differ from the install list:"
  diff <(echo "$expected") <(echo "$found") || true
  status=1
fi

depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libgtk2.0-0' <<<"$depends" || { echo "no dependency on GTK+ 2: $depends"; status=1; }

# The packaged program reads its data under /usr.
dpkg-deb -x "$deb" "$work/root"
grep -qa '/usr/share/osprine/pixmaps' "$work/root/usr/bin/osprine" ||
  { echo "the packaged program does not look under /usr"; status=1; }

if command -v lintian >/dev/null; then
  report=$(lintian "$deb" 2>/dev/null || true)
  if grep -q '^E:' <<<"$report"; then
    echo "lintian reports errors:"
    echo "$report"
    status=1
  fi
fi
exit $status
