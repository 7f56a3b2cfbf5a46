# SPDX-License-Identifier: MIT
# Search over every value of the cards a phone exported, on the real
# binary: two cards imported into a new folder (more phones and addresses
# than the fields hold, an address longer than a field), then the record
# list finds a second phone by its digits and shows it in the row, and
# Ørsted by "orsted"; kivoran query prints every address whole and finds
# a number however it is written.
# Usage: bash every_value_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"

readonly LIST_TITLE="Record List"

e2e_prepare
printf '"Name","E-mail","Phone","","","","LPT1"\r\n' >"$E2E_WORK_DIR/KIVORAN.CFG"
printf '%s\r\n' "BEGIN:VCARD" "VERSION:3.0" "FN:Priya Raghunathan" \
  "EMAIL;TYPE=HOME:priya.raghunathan.venkataraman@longmail.example.org" \
  "EMAIL;TYPE=WORK:priya@acme.example" "TEL;TYPE=WORK:+1 555 0100" "END:VCARD" \
  "BEGIN:VCARD" "VERSION:3.0" "FN:Bjørn Ørsted" "EMAIL:bjorn@example.dk" "TEL;TYPE=HOME:+45 33 1234" \
  "TEL;TYPE=CELL:+49 171 5550199" "END:VCARD" >"$E2E_DIR/phone.vcf"
"$1" -C "$E2E_WORK_DIR" import "$E2E_DIR/phone.vcf" >/dev/null 2>&1 || e2e_fail "the import failed"

e2e_start "$1"
e2e_pass_start_screen
e2e_send C-l
e2e_wait_for "$LIST_TITLE"
e2e_wait_for "2 of 2 records"
e2e_send -l "1715550"
e2e_wait_for "1 of 2 records"
e2e_pane_has "+49 171 5550199" || e2e_fail "the row should show the second phone that matched"
e2e_pane_has "Priya" && e2e_fail "Priya should be left out of the list"
e2e_send BSpace BSpace BSpace BSpace BSpace BSpace BSpace
e2e_wait_for "2 of 2 records"
e2e_send -l "orsted"
e2e_wait_for "1 of 2 records"
e2e_pane_has "Bjørn Ørsted" || e2e_fail "orsted should find Bjørn Ørsted"
e2e_send_esc
e2e_wait_gone "$LIST_TITLE"
e2e_pass "the list finds a second phone by its digits, shown in the row, and orsted finds Ørsted"

e2e_send M-x
status=$(e2e_wait_status)
[ "$status" = "0" ] || e2e_fail "Exit should end with status 0, ended with $status"

out=$("$1" -C "$E2E_WORK_DIR" query priya)
expected=$(printf 'kivoran: 2 matches\n%s\tPriya Raghunathan\t+1 555 0100\n%s\tPriya Raghunathan\t+1 555 0100' \
  priya.raghunathan.venkataraman@longmail.example.org priya@acme.example)
[ "$out" = "$expected" ] || e2e_fail "query priya printed '$out'"
for text in 5550100 555-0100 +15550100; do
  out=$("$1" -C "$E2E_WORK_DIR" query --format aerc "$text" | cut -f 1 | tr '\n' ' ')
  [ "$out" = "priya.raghunathan.venkataraman@longmail.example.org priya@acme.example " ] ||
    e2e_fail "query $text printed '$out'"
done
e2e_pass "kivoran query prints every address whole and finds a number however written"
