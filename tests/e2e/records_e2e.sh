# SPDX-License-Identifier: MIT
# Records typed into the record form are in the data file at the next start:
# a first start in an empty folder, three records added with Alt+A and saved
# with Alt+S, Exit, a second start, and the records browsed with the Up arrow
# in name order.
# Usage: bash records_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"


readonly SETTINGS_NOTICE="No Setup 'KIVORAN.CFG' file found"
readonly CREATION_TITLE="Creating New Data File"

exit_with_status_zero() {
  e2e_send M-x
  local status
  status=$(e2e_wait_status)
  [ "$status" = "0" ] || e2e_fail "Exit should end with status 0, ended with $status"
}

e2e_start "$1"
e2e_answer_box "$CREATION_TITLE"
e2e_answer_box "$SETTINGS_NOTICE"
e2e_pass_start_screen
e2e_wait_name_box ""
e2e_pass "first start shows the blank record of the new data file"

for name in Clark Adams Baker; do
  e2e_send M-a
  e2e_send -l "$name"
  e2e_wait_name_box "$name"
  e2e_send M-s
  # Save shows the first record: the blank one sorts before every name.
  e2e_wait_name_box ""
done
[ -f "$E2E_WORK_DIR/KIVORAN.MDB" ] || e2e_fail "no KIVORAN.MDB in the folder"
exit_with_status_zero
e2e_pass "three records added and saved, Exit with status 0"

e2e_restart "$1"
e2e_answer_box "$SETTINGS_NOTICE"
e2e_pane_has "$CREATION_TITLE" && e2e_fail "the data file was created again"
e2e_pass_start_screen
e2e_wait_name_box ""
for name in Adams Baker Clark; do
  e2e_send Up
  e2e_wait_name_box "$name"
done
e2e_send Up
e2e_wait_for "End of File"
e2e_send Enter
e2e_wait_gone "End of File"
e2e_name_box_is Clark || e2e_fail "the last record should stay shown, shows \"$(e2e_name_box)\""
e2e_pass "the next start shows the records in name order: Adams, Baker, Clark"

exit_with_status_zero
e2e_pass "second run ends with status 0"
