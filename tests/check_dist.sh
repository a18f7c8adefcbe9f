#!/usr/bin/env bash
# The source release builds, tests and installs itself: scripts/dist makes
# the archive of the committed tree, which must hold exactly the tracked
# files under osprine-VERSION/, none of them a build artefact; unpacked
# into an empty directory, it
# configures with the tests on, builds, passes the functional tests and
# installs into a staging prefix exactly the files its build lists; CPack
# refuses to make a source archive of its own.
#   check_dist.sh SOURCE_DIR WORK_DIR VERSION
# Exits 77 (skipped) outside a git checkout, such as an unpacked release.
set -euo pipefail
src=$1 work=$2 version=$3
git -C "$src" rev-parse --verify -q HEAD >/dev/null || { echo "not a git checkout"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
archive=$("$src/scripts/dist" "$work" 2>/dev/null)
name=osprine-$version
[ "$(basename "$archive")" = "$name.tar.xz" ] || { echo "the release is $archive, not $name.tar.xz"; exit 1; }
again=$("$src/scripts/dist" "$work/again" 2>/dev/null)
cmp "$archive" "$again" || { echo "two releases of one commit differ"; exit 1; }

listed=$(tar -tJf "$archive" | grep -v '/$' | sort)
tracked=$(git -C "$src" ls-tree -r --name-only HEAD | sed "s#^#$name/#" | sort)
if [ "$listed" != "$tracked" ]; then
  echo "the release's files differ from the committed ones:"
  diff <(echo "$tracked") <(echo "$listed") || true
  exit 1
fi

# Nothing a build, an editor or an interpreter makes belongs in a release,
# even if it was committed by mistake.
artefacts=$(grep -E '(\.(pyc|pyo|o|a|so|mo|gmo|orig|rej|swp)|~|/__pycache__/.*|/CMakeCache\.txt|/build/.*)$' \
  <<<"$listed" || true)
if [ -n "$artefacts" ]; then
  echo "the release holds build artefacts:"
  echo "$artefacts"
  exit 1
fi

mkdir "$work/unpacked"
tar -xJf "$archive" -C "$work/unpacked"
tree=$work/unpacked/$name build=$work/build stage=$work/stage
jobs=$(nproc)
cmake -S "$tree" -B "$build" -DBUILD_TESTING=ON -DCMAKE_INSTALL_PREFIX="$stage" >/dev/null
cmake --build "$build" --parallel "$jobs" >/dev/null
(cd "$build" && ctest -L functional --output-on-failure -j"$jobs") >"$work/functional.log" 2>&1 ||
  { tail -n 60 "$work/functional.log"; echo "the release's functional tests fail"; exit 1; }
grep -E 'tests passed|tests failed' "$work/functional.log"
cmake -DSOURCE_DIR="$tree" -DWORK_DIR="$work/install" -DBUILD="$build" -DPREFIX="$stage" \
  -P "$tree/tests/check_install.cmake"

# CPack's source archive would take the whole directory: it must refuse.
if (cd "$build" && cpack --config CPackSourceConfig.cmake >/dev/null 2>&1); then
  echo "cpack made a source archive"
  exit 1
fi
made=$(find "$build" -maxdepth 1 -type f -name '*.tar*')
[ -z "$made" ] || { echo "cpack left $made"; exit 1; }
echo "$name: $(wc -l <<<"$listed") files, builds, passes its functional tests, installs"
