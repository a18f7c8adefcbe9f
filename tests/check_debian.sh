#!/usr/bin/env bash
# Packages the source release as Debian packages a program: the archive as
# the upstream tarball, a minimal debian/ of this check's own (debhelper
# compat 13, the CMake build system, the tests on), dpkg-buildpackage -us
# -uc -b, and lintian quiet on what it made. The source tree gets no
# debian/: a distribution writes its own.
#   check_debian.sh SOURCE_DIR WORK_DIR VERSION GTK_VERSION
# Exits 77 (skipped) outside a git checkout, such as an unpacked release.
set -euo pipefail
# shellcheck source=tests/appstream_accepted.sh
. "$(dirname "$0")/appstream_accepted.sh"
src=$1 work=$2 version=$3 gtk=$4
git -C "$src" rev-parse --verify -q HEAD >/dev/null || { echo "not a git checkout"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
archive=$("$src/scripts/dist" "$work" 2>/dev/null)
cp "$archive" "$work/osprine_$version.orig.tar.xz"
tar -xJf "$archive" -C "$work"
tree=$work/osprine-$version
[ ! -e "$tree/debian" ] || { echo "the release holds a debian/ of its own"; exit 1; }

# What the build and its tests need on each toolkit: GTK+ 2's accessibility
# module; GTK 3's icons and, for the Wayland tests, a compositor, a virtual
# keyboard and the desktop's schema.
toolkit="libgtk2.0-dev, libgail-common"
[ "$gtk" = 2 ] ||
  toolkit="libgtk-3-dev, adwaita-icon-theme, librsvg2-common, sway, wtype, gsettings-desktop-schemas"
contact=$(sed -n 's/^Upstream-Contact: //p' "$src/data/copyright")
mkdir -p "$tree/debian/source"
echo '3.0 (quilt)' >"$tree/debian/source/format"
cp "$src/data/copyright" "$tree/debian/copyright"
cat >"$tree/debian/control" <<EOF
Source: osprine
Section: misc
Priority: optional
Maintainer: $contact
Build-Depends: debhelper-compat (= 13), cmake, pkg-config, gettext, libevdev-dev,
 $toolkit,
 libgtest-dev, librapidcheck-dev, libxtst-dev, xvfb, xfonts-base, python3, tmux, gtk-update-icon-cache,
 desktop-file-utils, locales
Standards-Version: 4.6.2
Rules-Requires-Root: no

Package: osprine
Architecture: any
Depends: \${shlibs:Depends}, \${misc:Depends}
Suggests: python3
Description: drives a remote device by press and hold
 osprine connects to a device (a robot, a camera mount, a model vehicle)
 at the IPv4 address typed and, while a direction of its pad, an arrow key
 or a gamepad is held, sends the device a motion command; letting go sends
 a stop.
EOF
date=$(dpkg-parsechangelog -l "$src/data/changelog" -SDate)
cat >"$tree/debian/changelog" <<EOF
osprine ($version-1) unstable; urgency=medium

  * Packaged by the source release's Debian packaging check.

 -- $contact  $date
EOF
# With the tests on, dh_auto_test runs ctest: the program's behaviour and
# the install check.
cat >"$tree/debian/rules" <<EOF
#!/usr/bin/make -f
export DEB_BUILD_MAINT_OPTIONS = hardening=+all

%:
	dh \$@ --buildsystem=cmake

override_dh_auto_configure:
	dh_auto_configure -- -DBUILD_TESTING=ON -DOSPRINE_GTK=$gtk
EOF
chmod +x "$tree/debian/rules"
# A package of a check's own closes no request for packaging.
echo 'osprine: initial-upload-closes-no-bugs' >"$tree/debian/osprine.lintian-overrides"

(cd "$tree" && dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1 ||
  { tail -n 80 "$work/build.log"; echo "dpkg-buildpackage failed"; exit 1; }
grep -E 'tests passed|tests failed' "$work/build.log"
changes=$work/osprine_${version}-1_$(dpkg --print-architecture).changes
report=$(lintian --pedantic -I "${lintian_accepted[@]}" "$changes" 2>&1 | grep -v '^running with root privileges' || true)
[ -z "$report" ] || { echo "lintian reports: $report"; exit 1; }
