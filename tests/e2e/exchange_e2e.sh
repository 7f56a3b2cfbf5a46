# SPDX-License-Identifier: MIT
# The sub-commands of the real binary: a CSV import, an export piped into an
# import in another folder (CSV and vCard) giving the same records, check,
# the statuses of failures (/dev/zero among them), the progress line of a
# long import on a terminal only, and an import while the card file is open
# on the same folder, which shows the new record at its next move.
# Usage: bash exchange_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"

bin=$(realpath "$1") || exit 1
e2e_prepare
work=$E2E_WORK_DIR
other=$E2E_DIR/other
third=$E2E_DIR/third
mkdir "$other" "$third"
settings='"Name","Phone","Notes","City","Zip","E-mail","LPT1"'
printf '%s\r\n' "$settings" >"$work/KIVORAN.CFG"
printf '%s\r\n' "$settings" >"$other/KIVORAN.CFG"
printf '%s\r\n' "$settings" >"$third/KIVORAN.CFG"

printf 'Phone,Name,Fax\r\n555-0101,"Lee, Ann",1\r\n555-0102,Émile Zola,2\r\n,"say ""hi""",3\r\n' >"$E2E_DIR/in.csv"
out=$("$bin" -C "$work" import "$E2E_DIR/in.csv") || e2e_fail "import exited $?"
expected="Imported 3 records from $E2E_DIR/in.csv (CSV) into a new KIVORAN.MDB.
3 added, 0 updated, 0 unchanged.
3 values found no field and were left out:
  column 3 \"Fax\": 3 values"
[ "$out" = "$expected" ] || e2e_fail "import said: $out"
e2e_pass "a CSV file imported into a new data file, its summary"

"$bin" -C "$work" export | "$bin" -C "$other" import - >/dev/null || e2e_fail "export | import - failed"
"$bin" -C "$work" export --format vcard | "$bin" -C "$third" import - >/dev/null ||
  e2e_fail "export --format vcard | import - failed"
a=$("$bin" -C "$work" export --sort 2) && b=$("$bin" -C "$other" export --sort 2) || e2e_fail "export failed"
[ "$a" = "$b" ] || e2e_fail "the CSV round trip changed the records: $a // $b"
c=$("$bin" -C "$third" export --sort 2)
[ "$a" = "$c" ] || e2e_fail "the vCard round trip changed the records: $a // $c"
case $a in *'"Lee, Ann",555-0101'*) ;; *) e2e_fail "export lacks a quoted record: $a" ;; esac
e2e_pass "export piped into import elsewhere gives the same records, as CSV and as vCard"

[ "$("$bin" -C "$work" check)" = "ok" ] || e2e_fail "check of a sound file did not say ok"
"$bin" -C "$work" export >/dev/full 2>"$E2E_DIR/err"
[ $? -eq 1 ] || e2e_fail "an export to a full disk should exit 1"
grep -q '^kivoran: ' "$E2E_DIR/err" || e2e_fail "no message for the full disk: $(cat "$E2E_DIR/err")"
printf 'Name\r\nAnn\r\nB"ob\r\n' >"$E2E_DIR/bad.csv"
"$bin" -C "$work" import "$E2E_DIR/bad.csv" >/dev/null 2>"$E2E_DIR/err"
[ $? -eq 1 ] || e2e_fail "a malformed file should exit 1"
grep -q 'bad.csv: line 3: ' "$E2E_DIR/err" || e2e_fail "the error does not name line 3: $(cat "$E2E_DIR/err")"
"$bin" -C "$work" export --sort 9 >/dev/null 2>&1
[ $? -eq 2 ] || e2e_fail "a bad sort field should exit 2"
mkdir "$E2E_DIR/zero"
timeout 20 "$bin" -C "$E2E_DIR/zero" import /dev/zero >/dev/null 2>"$E2E_DIR/err"
[ $? -eq 1 ] || e2e_fail "an import of /dev/zero should exit 1 at once"
grep -q '^kivoran: /dev/zero: not text: ' "$E2E_DIR/err" || e2e_fail "no message for /dev/zero: $(cat "$E2E_DIR/err")"
[ -z "$(ls -A "$E2E_DIR/zero")" ] || e2e_fail "an import of /dev/zero wrote: $(ls -A "$E2E_DIR/zero")"
e2e_pass "check says ok; a full disk, a malformed file and /dev/zero exit 1, a bad argument 2"

# A long import: the progress line on a terminal, never in a file.
awk 'BEGIN { print "Name,Phone"; for (i = 0; i < 60000; i++) printf "Person %06d,%d\r\n", (i * 7919) % 100000, i }' \
  >"$E2E_DIR/big.csv"
mkdir "$E2E_DIR/big-file" "$E2E_DIR/big-tty"
cp "$work/KIVORAN.CFG" "$E2E_DIR/big-file/" && cp "$work/KIVORAN.CFG" "$E2E_DIR/big-tty/"
"$bin" -C "$E2E_DIR/big-file" import "$E2E_DIR/big.csv" >/dev/null 2>"$E2E_DIR/err" || e2e_fail "the long import failed"
[ -s "$E2E_DIR/err" ] && e2e_fail "progress written to a file: $(head -c 200 "$E2E_DIR/err")"
started=$(e2e_now_ms)
e2e_tmux new-session -d -s "$E2E_SESSION" -x 80 -y 25 \
  "sh -c '\"$bin\" -C \"$E2E_DIR/big-tty\" import \"$E2E_DIR/big.csv\" > \"$E2E_DIR/summary\"; echo \$? > \"$E2E_DIR/status.part\"; mv \"$E2E_DIR/status.part\" \"$E2E_DIR/status.file\"; exec sleep 3600'" ||
  e2e_fail "tmux could not start a session"
e2e_tmux pipe-pane -o -t "$E2E_SESSION" "cat >> '$E2E_DIR/pane.log'"
E2E_TIMEOUT_SECONDS=120 e2e_wait_until "the long import to end" e2e_program_ended
elapsed=$(($(e2e_now_ms) - started))
[ "$(cat "$E2E_DIR/status.file")" = "0" ] || e2e_fail "the long import on a terminal failed"
if grep -q 'Importing: [0-9.]* of [0-9.]* MB ([0-9]*%), [0-9]* records, [0-9]* records/s' "$E2E_DIR/pane.log"; then
  e2e_pane_has "Importing:" && e2e_fail "the progress line stayed on the screen after the import"
  e2e_pass "a long import shows its progress on a terminal only, and clears it at the end"
elif [ "$elapsed" -lt 1500 ]; then
  e2e_pass "a long import writes no progress to a file (it ran too fast for a progress line)"
else
  e2e_fail "an import of $elapsed ms on a terminal showed no progress line"
fi
e2e_tmux kill-session -t "$E2E_SESSION"
rm -f "$E2E_DIR/status.file"

# An import while the card file is open on the same folder.
e2e_start "$bin"
e2e_pass_start_screen
e2e_wait_for "Émile Zola"
printf 'Name\r\nZzyzx Road\r\n' >"$E2E_DIR/late.csv"
"$bin" -C "$work" import "$E2E_DIR/late.csv" >/dev/null || e2e_fail "an import beside the open card file failed"
# Up is the next record in name order: the record added last comes last.
for name in "Lee, Ann" 'say "hi"' "Zzyzx Road"; do
  e2e_send Up
  e2e_wait_for "$name"
done
e2e_send M-x
[ "$(e2e_wait_status)" = "0" ] || e2e_fail "the card file did not end with status 0"
[ "$("$bin" -C "$work" check)" = "ok" ] || e2e_fail "the file is not sound after the import beside the card file"
e2e_pass "an import beside the open card file: the form shows the new record at its next move"
