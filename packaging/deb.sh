#!/usr/bin/env bash
# usage: packaging/deb.sh OUT [dpkg-buildpackage options...]
# Builds the Debian packages from debian/ in OUT/gorimon-VERSION, a copy of
# the project's files (git's list when this is a checkout), so neither the
# working tree nor its parent gets build output; the .deb, .dsc and .changes
# land in OUT. Without options, source and binary packages are built.
#
# The maintainer is the one DEBEMAIL and DEBFULLNAME name, read as Debian's
# own tools read them (DEBEMAIL may carry the name: "Name <address>");
# without DEBEMAIL, the project itself.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: packaging/deb.sh OUT [dpkg-buildpackage options...]}
shift
mkdir -p "$out"
out=$(cd "$out" && pwd)
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -SVersion)
tree="$out/gorimon-$version"
rm -rf "$tree" "$out"/gorimon_* "$out"/gorimon-dbgsym_*
mkdir -p "$tree"

if [ "$(git -C "$src" rev-parse --show-toplevel 2>/dev/null)" = "$src" ]; then
  # Tracked files as they are now, and new ones not ignored.
  (cd "$src" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf -) | tar -C "$tree" -xf -
else
  (cd "$src" && tar --exclude=./.git --exclude='./build*' --exclude='./obj-*' --exclude=node_modules -cf - .) | tar -C "$tree" -xf -
fi

email=${DEBEMAIL:-}
if [ -n "$email" ]; then
  name=${DEBFULLNAME:-}
  if [[ $email =~ ^(.*[^ ])\ *\<(.*)\>$ ]]; then
    name=${name:-${BASH_REMATCH[1]}}
    email=${BASH_REMATCH[2]}
  fi
  name=${name:-$(getent passwd "$(id -un)" | cut -d: -f5 | cut -d, -f1)}
  name=${name:-$(id -un)}
  # The maintainer signs the changelog's newest entry too: another name
  # there would make the package a non-maintainer upload.
  export MAINTAINER="$name <$email>"
  awk '/^Maintainer:/ { print "Maintainer: " ENVIRON["MAINTAINER"]; next } { print }' \
    "$src/debian/control" >"$tree/debian/control"
  awk '!done && /^ -- / { sub(/^ -- .*>  /, ""); print " -- " ENVIRON["MAINTAINER"] "  " $0; done = 1; next }
       { print }' "$src/debian/changelog" >"$tree/debian/changelog"
fi

cd "$tree"
dpkg-buildpackage -us -uc "$@"
