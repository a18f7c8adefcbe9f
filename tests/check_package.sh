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

listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
id=org.osprine.Osprine
status=0
for path in usr/bin/osprine usr/share/osprine/pixmaps/back2black.bmp \
  usr/share/locale/de/LC_MESSAGES/osprine.mo usr/share/locale/fr/LC_MESSAGES/osprine.mo \
  usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/icons/hicolor/48x48/apps/$id.png \
  usr/share/man/man1/osprine.1.gz usr/share/doc/osprine/copyright; do
  grep -qx "\./$path" <<<"$listing" || { echo "missing from the package: $path"; status=1; }
done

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
