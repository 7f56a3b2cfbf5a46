# SPDX-License-Identifier: MIT
# The record list and kivoran query on the real binary: a first start in
# a folder whose second field is named E-mail, three records added, then
# Ctrl+L, "muller" typed (which finds Müller), Enter (the record form shows
# it), Ctrl+L and Esc (nothing changes), Exit; then kivoran query prints
# the address for mutt.
# Usage: bash list_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"

readonly LIST_TITLE="Record List"

e2e_prepare
printf '"Name","E-mail","Phone","","","","LPT1"\r\n' >"$E2E_WORK_DIR/KIVORAN.CFG"
e2e_start "$1"
e2e_answer_box "Creating New Data File"
e2e_pass_start_screen
for entry in "Clark:clark@example.org" "Müller Hans:hans@example.org" "Adams:adams@example.org"; do
  e2e_send M-a
  e2e_send -l "${entry%%:*}"
  e2e_send Enter
  e2e_send -l "${entry#*:}"
  e2e_wait_name_box "${entry%%:*}"
  e2e_send M-s
  e2e_wait_name_box ""
done
e2e_pass "three records added"

e2e_send C-l
e2e_wait_for "$LIST_TITLE"
e2e_wait_for "4 of 4 records"
e2e_send -l "muller"
e2e_wait_for "1 of 4 records"
e2e_pane_has "Müller Hans" || e2e_fail "muller should find Müller Hans"
e2e_pane_has "Clark" && e2e_fail "Clark should be left out of the list"
e2e_send Enter
e2e_wait_gone "$LIST_TITLE"
e2e_wait_name_box "Müller Hans"
e2e_pass "Ctrl+L, muller finds Müller Hans, Enter shows it on the record form"

e2e_send C-l
e2e_wait_for "4 of 4 records"
e2e_send Down
e2e_send_esc
e2e_wait_gone "$LIST_TITLE"
e2e_name_box_is "Müller Hans" || e2e_fail "Esc should leave the record form as it was"
e2e_send M-l
e2e_wait_name_box "Clark"
e2e_pass "Esc changes nothing; the table stays on the record shown"

e2e_send M-x
status=$(e2e_wait_status)
[ "$status" = "0" ] || e2e_fail "Exit should end with status 0, ended with $status"
e2e_check_restored

out=$("$1" -C "$E2E_WORK_DIR" query muller)
status=$?
expected=$(printf 'kivoran: 1 match\nhans@example.org\tMüller Hans\t')
[ "$status" = "0" ] || e2e_fail "query should end with status 0, ended with $status"
[ "$out" = "$expected" ] || e2e_fail "query printed '$out'"
"$1" -C "$E2E_WORK_DIR" query nobody >/dev/null
status=$?
[ "$status" = "1" ] || e2e_fail "a query that finds nothing should end with status 1, ended with $status"
e2e_pass "kivoran query prints the address for mutt"
