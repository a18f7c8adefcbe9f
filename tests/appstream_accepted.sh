# Sourced by the checks that validate the metainfo: what they accept of
# AppStream's and lintian's verdicts on it, and why.
#
# The project has no public home yet: the metainfo names no homepage rather
# than an invented one. AppStream 1.0 (Debian 13) warns of a missing one,
# which fails its validation; that warning alone is taken as advice until
# the project is hosted. Older AppStream has no such check (and refuses to
# hear of the tag). lintian reports the same failed validation under a tag of
# its own, which the metadata's test (check_metainfo.sh) stands for.
appstream_overrides=()
appstream_version=$(appstreamcli --version | sed -n 's/^AppStream version: //p')
if dpkg --compare-versions "$appstream_version" ge 1.0; then
  appstream_overrides+=(--override=url-homepage-missing=info)
fi
# (Debian 12's lintian has no such tag, and refuses to hear of it.)
lintian_accepted=()
if lintian-explain-tags appstream-metadata-validation-failed >/dev/null 2>&1; then
  lintian_accepted+=(--suppress-tags appstream-metadata-validation-failed)
fi
