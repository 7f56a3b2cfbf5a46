#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The built package, unpacked with dpkg -x into a folder of its own, runs:
# it says its version, and its export reads a folder set up with the
# example settings file it ships. Nothing is installed on the system.
#
#   scripts/test-deb.sh kivoran_VERSION_ARCH.deb
set -euo pipefail
deb=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kivoran-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

dpkg -x "$deb" "$work/root"
root=$work/root
# dh_compress compresses the larger documents.
cd "$root"
for file in usr/bin/kivoran usr/share/kivoran/KIVORAN.HLP usr/share/man/man1/kivoran.1.gz \
  usr/share/doc/kivoran/copyright usr/share/doc/kivoran/changelog.gz usr/share/doc/kivoran/README.md* \
  usr/share/doc/kivoran/NEWS* usr/share/doc/kivoran/examples/KIVORAN.CFG \
  usr/share/bash-completion/completions/kivoran usr/share/zsh/vendor-completions/_kivoran; do
  [ -e "$file" ] || fail "the package has no $file"
done
cd - >/dev/null
kivoran=$root/usr/bin/kivoran

version=$("$kivoran" --version)
[ "$version" = "kivoran $(dpkg-deb -f "$deb" Version)" ] || fail "--version printed: $version"

folder=$work/cards
mkdir "$folder"
cp "$root/usr/share/doc/kivoran/examples/KIVORAN.CFG" "$folder/"
printf 'Name,Phone,City\r\nKim Lee,555 0100,Springfield\r\n' >"$work/in.csv"
"$kivoran" -C "$folder" import "$work/in.csv" >"$work/import.txt" || fail "import failed: $(cat "$work/import.txt")"
exported=$("$kivoran" -C "$folder" export)
expected=$(printf 'Name,Phone,E-mail,Address,City,Notes\r\nKim Lee,555 0100,,,Springfield,\r')
[ "$exported" = "$expected" ] || fail "export printed: $(printf '%s' "$exported" | od -c | head)"
echo "test-deb: $deb unpacked runs: $version, import and export with the example settings"
