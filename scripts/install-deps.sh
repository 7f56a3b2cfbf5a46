#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages of a list. Does nothing when all of them are
# already there.
#
#   scripts/install-deps.sh         building, running and testing
#   scripts/install-deps.sh fuzz    clang and libFuzzer, for `make fuzz` only
#   scripts/install-deps.sh deb     the Debian packaging tools, for `make deb`
#                                   and `make autopkgtest` only
#   scripts/install-deps.sh bench   abook, which `make bench` times beside the program
#
# mandoc checks the manual page and zsh runs the zsh completion's test;
# python3-vobject reads the cards of the end-to-end test of the peers with
# the system's python; mutt runs the mail lines of the manual page in theirs.
# xandikos is the second CardDAV server of the sync stories;
# printer-driver-cups-pdf (with cups) is the print queue of the printing
# story, whose pages poppler-utils renders and measures.
set -euo pipefail

case "${1:-build}" in
  build)
    packages=(g++ cmake ninja-build pkg-config libncurses-dev libsqlite3-dev
              libicu-dev libcsv-dev libcli11-dev libgtest-dev libbenchmark-dev tmux
              mandoc zsh khard vdirsyncer radicale xandikos curl python3-vobject clang-format
              cups printer-driver-cups-pdf poppler-utils mutt) ;;
  fuzz)
    packages=(clang libclang-rt-dev) ;;
  deb)
    packages=(debhelper dpkg-dev lintian autopkgtest) ;;
  bench)
    packages=(abook) ;;
  *)
    echo "usage: install-deps.sh [build|fuzz|deb|bench]" >&2
    exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
