# SPDX-License-Identifier: MIT
# make install and make uninstall on the build under test, into folders of
# their own: what install puts there, that uninstall takes exactly that
# away, and that folders and files that were there before stay.
# Usage: bash install_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"
set -u
e2e_binary "$1"
readonly SOURCE_DIR="$(cd "$(dirname "$0")/../.." && pwd)"
readonly BUILD_DIR="$(dirname "$bin")"
e2e_temp_dir
readonly WORK=$E2E_DIR
# This make is not part of the one that runs the tests.
unset MAKEFLAGS MFLAGS MAKELEVEL

# make TARGET into DESTDIR with PREFIX, from the build under test; its output
# in $WORK/make.log.
run_make() {
  local target=$1 destdir=$2 prefix=$3
  make -C "$SOURCE_DIR" --no-print-directory "$target" INSTALL_BUILD_DIR="$BUILD_DIR" \
    DESTDIR="$destdir" PREFIX="$prefix" CMAKE_COMMAND="${CMAKE_COMMAND:-cmake}" >"$WORK/make.log" 2>&1
}
make_or_fail() { run_make "$@" || e2e_fail "make $1 DESTDIR=$2 PREFIX=$3 failed: $(cat "$WORK/make.log")"; }

# Every file, link and folder under a folder, as paths from it.
tree_of() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort); }

d=$WORK/fresh
mkdir "$d"
make_or_fail install "$d" /usr
expected="./usr/bin/kivoran
./usr/share/bash-completion/completions/kivoran
./usr/share/doc/kivoran/LICENSE
./usr/share/doc/kivoran/NEWS
./usr/share/doc/kivoran/README.md
./usr/share/doc/kivoran/examples/KIVORAN.CFG
./usr/share/kivoran/KIVORAN.HLP
./usr/share/man/man1/kivoran.1
./usr/share/zsh/vendor-completions/_kivoran"
got=$(cd "$d" && find . -type f | LC_ALL=C sort)
[ "$got" = "$expected" ] || e2e_fail "install into /usr put there:
$got"
cmp -s "$SOURCE_DIR/completions/kivoran.bash" "$d/usr/share/bash-completion/completions/kivoran" ||
  e2e_fail "the bash completion installed is not completions/kivoran.bash"
[ -x "$d/usr/bin/kivoran" ] || e2e_fail "the program is not executable"
readelf -S "$d/usr/bin/kivoran" | grep -q '\.symtab' && e2e_fail "the program installed is not stripped"
version=$("$d/usr/bin/kivoran" --version) || e2e_fail "the program installed does not run"
[ "$version" = "$("$bin" --version)" ] || e2e_fail "the program installed says $version"
e2e_pass "install into DESTDIR with /usr puts the stripped program, help, manual, docs and completions there"

make_or_fail uninstall "$d" /usr
[ -z "$(tree_of "$d")" ] || e2e_fail "uninstall left: $(tree_of "$d")"
e2e_pass "uninstall leaves nothing under DESTDIR"

run_make uninstall "$d" /usr && e2e_fail "a second uninstall succeeded"
grep -q "nothing was installed into $d/usr" "$WORK/make.log" || e2e_fail "a second uninstall said: $(cat "$WORK/make.log")"
e2e_pass "uninstall where nothing is installed fails and says so"

# Folders that were there before, one of them empty, and another's files.
d=$WORK/shared
mkdir -p "$d/usr/local/bin" "$d/usr/local/share/doc/other" "$d/usr/local/share/man/man1"
echo notes >"$d/usr/local/share/doc/other/notes"
echo page >"$d/usr/local/share/man/man1/other.1"
before=$(tree_of "$d")
make_or_fail install "$d" /usr/local
[ -f "$d/usr/local/share/zsh/site-functions/_kivoran" ] || e2e_fail "the zsh completion under /usr/local is not in site-functions"
make_or_fail install "$d" /usr/local
make_or_fail uninstall "$d" /usr/local
after=$(tree_of "$d")
[ "$after" = "$before" ] || e2e_fail "after two installs and an uninstall the folder holds:
$after
instead of:
$before"
e2e_pass "installed twice and uninstalled, the folders and files that were there before stay, and only they"

# Two destinations: uninstalling one leaves the other whole.
make_or_fail install "$WORK/one" /usr
make_or_fail install "$WORK/two" /opt/kivoran
two=$(tree_of "$WORK/two")
make_or_fail uninstall "$WORK/one" /usr
[ ! -e "$WORK/one" ] || e2e_fail "uninstall left: $(tree_of "$WORK/one")"
[ "$(tree_of "$WORK/two")" = "$two" ] || e2e_fail "uninstalling one destination changed another"
make_or_fail uninstall "$WORK/two" /opt/kivoran
[ ! -e "$WORK/two" ] || e2e_fail "uninstall left: $(tree_of "$WORK/two")"
e2e_pass "each destination is uninstalled on its own, and a DESTDIR the install made goes too"
