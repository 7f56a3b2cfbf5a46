#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from a copy of the checkout and checks it:
# lintian must find no error and no warning, and the package, unpacked into
# a folder of its own, must run (scripts/test-deb.sh).
#
#   scripts/build-deb.sh [OUT_DIR]     (default build-deb)
#
# dpkg-buildpackage writes its results beside the source tree, so the tree
# it builds is a copy under OUT_DIR/src/: the checkout stays as it is, and
# the .deb, .buildinfo and .changes land in OUT_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-deb}
version=$(dpkg-parsechangelog -S Version)
tree="$out/src/kivoran-$version"

# Nothing of an earlier build may pass for this one's.
rm -rf "$out/src" "$out"/kivoran*_*
mkdir -p "$tree"
# The files of the checkout as they are now, tracked or new, but none that
# git ignores (the build trees, data/).
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -C "$tree" -xf -
else
  tar --exclude='./build*' --exclude=./data --exclude="./$out" -cf - . | tar -C "$tree" -xf -
fi

start=$(date +%s)
(cd "$tree" && dpkg-buildpackage -us -uc -b) >"$out/build.log" 2>&1 ||
  { tail -50 "$out/build.log"; echo "build-deb: dpkg-buildpackage failed; the whole log is $out/build.log" >&2; exit 1; }
echo "build-deb: built in $(($(date +%s) - start)) s; log in $out/build.log"

arch=$(dpkg-architecture -q DEB_HOST_ARCH)
changes="kivoran_${version}_${arch}.changes"
for file in "$out/src/"*; do [ -f "$file" ] && mv -f "$file" "$out/"; done
rm -rf "$out/src"

# Pedantic and informational notes are shown, but only errors and warnings fail.
lintian --fail-on error,warning --display-info --pedantic "$out/$changes"
echo "build-deb: lintian found no error and no warning"

scripts/test-deb.sh "$out/kivoran_${version}_${arch}.deb"
