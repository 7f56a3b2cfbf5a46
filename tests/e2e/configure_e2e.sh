# SPDX-License-Identifier: MIT
# Configure on the real program: a first start in an empty folder, six field
# names typed at Alt+C, the settings file compared byte for byte after Exit,
# and the names back on the record form's labels and options at the next
# start.
# Usage: bash configure_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"

# This test runs the program as an xterm would.

readonly SETTINGS_NOTICE="No Setup 'KIVORAN.CFG' file found"
readonly CREATION_TITLE="Creating New Data File"
readonly NAMES=("Name" "Phone" "E-mail" "Street, No" "City" "Birthday")

# Alt+C, then each name typed and confirmed with Enter at its own prompt.
configure_names() {
  e2e_send M-c
  local n
  for n in 1 2 3 4 5 6; do
    e2e_wait_for "Enter Field #$n Name"
    e2e_pane_has "Setup/Field Names" || e2e_fail "the prompt for field $n has not the title \"Setup/Field Names\""
    e2e_send -l "${NAMES[n - 1]}"
    e2e_send Enter
  done
  e2e_wait_gone "Setup/Field Names"
}

exit_program() {
  e2e_send M-x
  local status
  status=$(e2e_wait_status)
  [ "$status" = 0 ] || e2e_fail "Alt+X ended the program with status $status"
}

# A label shows the name and a colon; an option shows it after its "( )" mark.
names_on_record_form() {
  local n name
  for n in 1 2 3 4 5 6; do
    name=${NAMES[n - 1]}
    e2e_pane_has "$name:" || return 1
    e2e_capture | grep -qE -- "\([^)]*\) $name( |\$|│)" || return 1
  done
}

e2e_start "$1"
e2e_answer_box "$CREATION_TITLE"
e2e_answer_box "$SETTINGS_NOTICE"
e2e_pass_start_screen
[ -e "$E2E_WORK_DIR/KIVORAN.CFG" ] && e2e_fail "the start-up created a settings file"
e2e_pass "first start: the two start-up boxes, no settings file"

configure_names
e2e_wait_until "the new names on the record form" names_on_record_form
e2e_pass "Alt+C takes six names and shows them on the record form"

exit_program
printf '"Name","Phone","E-mail","Street, No","City","Birthday","LPT1"\r\n' >"$E2E_DIR/expected.cfg"
[ -f "$E2E_WORK_DIR/KIVORAN.CFG" ] || e2e_fail "no file KIVORAN.CFG after Configure: $(ls -a "$E2E_WORK_DIR")"
cmp "$E2E_DIR/expected.cfg" "$E2E_WORK_DIR/KIVORAN.CFG" >&2 ||
  e2e_fail "KIVORAN.CFG holds: $(od -c "$E2E_WORK_DIR/KIVORAN.CFG")"
e2e_pass "Alt+X ends with status 0; KIVORAN.CFG holds exactly the one line of seven quoted values"

e2e_restart "$1"
e2e_pass_start_screen
e2e_wait_until "the stored names on the record form" names_on_record_form
e2e_pane_has "Field #" && e2e_fail "a default field name is still shown"
exit_program
e2e_check_restored
e2e_pass "the next start shows the six names on the labels and options"
