# SPDX-License-Identifier: MIT
# The command line: --help, a sub-command's --help and --version exit 0, a
# bad argument prints the usage on stderr and exits 2, and without a
# terminal the card file says so in one line and exits 1 without touching
# any file, in the current folder or in that of -C.
# Usage: bash cli_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"
set -u
e2e_binary "$1"
e2e_temp_dir
dir=$E2E_WORK_DIR
cd "$dir" || exit 1

out=$("$bin" --help) || e2e_fail "--help exited $?"
case $out in Usage:*) ;; *) e2e_fail "--help printed: $out" ;; esac

out=$("$bin" --version) || e2e_fail "--version exited $?"
[ "$out" = "kivoran 1.3" ] || e2e_fail "--version printed: $out"

"$bin" --bogus >out 2>err
[ $? -eq 2 ] || e2e_fail "an unknown argument should exit 2"
[ -s out ] && e2e_fail "the usage for a wrong argument belongs on stderr"
grep -q '^Usage:' err || e2e_fail "no usage on stderr: $(cat err)"
rm -f out err

for args in "import" "export --sort 0" "-C $dir/missing check"; do
  # shellcheck disable=SC2086
  "$bin" $args >out 2>err
  [ $? -eq 2 ] || e2e_fail "kivoran $args should exit 2"
  [ -s out ] && e2e_fail "kivoran $args wrote to stdout"
  grep -q '^Usage: kivoran' err && grep -q 'kivoran \[-C DIR\] import FILE' err || e2e_fail "kivoran $args gave no usage: $(cat err)"
done
rm -f out err

out=$("$bin" import --help) || e2e_fail "import --help exited $?"
case $out in *"Usage: kivoran import [OPTIONS] FILE"*) ;; *) e2e_fail "import --help printed: $out" ;; esac

"$bin" </dev/null >/dev/null 2>"$E2E_DIR/err"
status=$?
msg=$(cat "$E2E_DIR/err")
[ $status -eq 1 ] || e2e_fail "without a terminal the status should be 1, was $status"
[ "$(printf '%s\n' "$msg" | wc -l)" -eq 1 ] || e2e_fail "expected one line on stderr, got: $msg"
[ -z "$(ls -A "$dir")" ] || e2e_fail "files were made without a terminal: $(ls -A "$dir")"

mkdir "$dir/other"
"$bin" -C "$dir/other" </dev/null >/dev/null 2>/dev/null
[ $? -eq 1 ] || e2e_fail "-C DIR without a terminal should exit 1"
[ -z "$(ls -A "$dir/other")" ] || e2e_fail "files were made in the -C folder: $(ls -A "$dir/other")"
e2e_pass "command line"
