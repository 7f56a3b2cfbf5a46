# SPDX-License-Identifier: MIT
# The command line: --help, a sub-command's --help and --version exit 0, a
# bad argument prints the usage on stderr and exits 2, and without a
# terminal the card file says so in one line and exits 1 without touching
# any file, in the current folder or in that of -C.
# Usage: bash cli_e2e.sh <path-to-kivoran>
set -u
bin=$(realpath "$1") || exit 1
dir=$(mktemp -d "${TMPDIR:-/tmp}/kivoran-cli.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1

fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$bin" --help) || fail "--help exited $?"
case $out in Usage:*) ;; *) fail "--help printed: $out" ;; esac

out=$("$bin" --version) || fail "--version exited $?"
[ "$out" = "kivoran 1.3" ] || fail "--version printed: $out"

"$bin" --bogus >out 2>err
[ $? -eq 2 ] || fail "an unknown argument should exit 2"
[ -s out ] && fail "the usage for a wrong argument belongs on stderr"
grep -q '^Usage:' err || fail "no usage on stderr: $(cat err)"
rm -f out err

for args in "import" "export --sort 0" "-C $dir/missing check"; do
  # shellcheck disable=SC2086
  "$bin" $args >out 2>err
  [ $? -eq 2 ] || fail "kivoran $args should exit 2"
  [ -s out ] && fail "kivoran $args wrote to stdout"
  grep -q '^Usage: kivoran' err && grep -q 'kivoran \[-C DIR\] import FILE' err || fail "kivoran $args gave no usage: $(cat err)"
done
rm -f out err

out=$("$bin" import --help) || fail "import --help exited $?"
case $out in *"Usage: kivoran import [OPTIONS] FILE"*) ;; *) fail "import --help printed: $out" ;; esac

"$bin" </dev/null >/dev/null 2>"$dir/../kivoran-cli-err.$$"
status=$?
msg=$(cat "$dir/../kivoran-cli-err.$$"); rm -f "$dir/../kivoran-cli-err.$$"
[ $status -eq 1 ] || fail "without a terminal the status should be 1, was $status"
[ "$(printf '%s\n' "$msg" | wc -l)" -eq 1 ] || fail "expected one line on stderr, got: $msg"
[ -z "$(ls -A "$dir")" ] || fail "files were made without a terminal: $(ls -A "$dir")"

mkdir "$dir/other"
"$bin" -C "$dir/other" </dev/null >/dev/null 2>/dev/null
[ $? -eq 1 ] || fail "-C DIR without a terminal should exit 1"
[ -z "$(ls -A "$dir/other")" ] || fail "files were made in the -C folder: $(ls -A "$dir/other")"
echo "PASS: command line"
