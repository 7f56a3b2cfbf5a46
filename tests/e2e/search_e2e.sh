# SPDX-License-Identifier: MIT
# Find on the record form: a first start in an empty folder, three records
# added, then one search that finds a record (Alt+F, a key in another case,
# Enter) and one that finds nothing (the message, the dialog still open,
# Esc, the first record shown).
# Usage: bash search_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"

readonly DIALOG_TITLE="Record Search"
readonly NOT_FOUND="No record found matching search criteria"
readonly PROMPT="Please enter the Field #1 data to search for..."

open_search() {
  e2e_send M-f
  e2e_wait_for "$PROMPT"
}

e2e_start "$1"
e2e_answer_box "Creating New Data File"
e2e_answer_box "No Setup 'KIVORAN.CFG' file found"
e2e_pass_start_screen
for name in Clark Adams Baker; do
  e2e_send M-a
  e2e_send -l "$name"
  e2e_wait_name_box "$name"
  e2e_send M-s
  e2e_wait_name_box ""
done
e2e_pass "three records added"

open_search
e2e_send -l "baker"
e2e_send Enter
e2e_wait_gone "$DIALOG_TITLE"
e2e_wait_name_box "Baker"
e2e_send M-n
e2e_wait_name_box "Clark"
e2e_pass "= baker finds Baker and closes the dialog; Next goes on to Clark"

open_search
e2e_send -l "Zz"
e2e_send Enter
e2e_wait_for "$NOT_FOUND"
e2e_send Enter
e2e_wait_gone "$NOT_FOUND"
e2e_pane_has "$PROMPT" || e2e_fail "the dialog should stay open after a miss"
e2e_send_esc
e2e_wait_gone "$DIALOG_TITLE"
e2e_wait_name_box ""
e2e_pass "= Zz finds nothing, the dialog stays until Esc, the first record is shown"

e2e_send M-x
status=$(e2e_wait_status)
[ "$status" = "0" ] || e2e_fail "Exit should end with status 0, ended with $status"
e2e_check_restored
e2e_pass "Exit with status 0"
