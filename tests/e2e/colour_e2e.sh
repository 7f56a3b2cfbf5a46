# SPDX-License-Identifier: MIT
# NO_COLOR, as no-color.org has it: set to anything but the empty string, the
# card file draws as on a terminal without colours (backgrounds as reverse
# video, bright text as bold); not set, or empty, in its own colours.
# Usage: bash colour_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"

readonly SETTINGS='"Name","Phone","Notes","F4","F5","F6","LPT1"'

# The parameters of every SGR sequence on the pane, one a line.
sgr_parameters() { e2e_capture -e | grep -oE $'\e\\[[0-9;]*m' | sed -e $'s/^\e\\[//' -e 's/m$//' | tr ';' '\n'; }
# A colour other than the terminal's own (39 and 49): 30-38, 40-48, 90-97, 100-107.
shows_colours() { sgr_parameters | grep -qxE '3[0-8]|4[0-8]|9[0-7]|10[0-7]'; }
shows_reverse() { sgr_parameters | grep -qx '7'; }

exit_with_status_zero() {
  e2e_send M-x
  local status
  status=$(e2e_wait_status)
  [ "$status" = "0" ] || e2e_fail "Exit should end with status 0, ended with $status"
  e2e_check_restored
}

e2e_prepare
printf '%s\r\n' "$SETTINGS" >"$E2E_WORK_DIR/KIVORAN.CFG"
E2E_LIMITS="export NO_COLOR=1" e2e_start "$1"
e2e_answer_box "Creating New Data File"
e2e_pass_start_screen
e2e_wait_for "Kivoran v1.3"
shows_colours && e2e_fail "NO_COLOR=1 still shows colours: $(sgr_parameters | sort -u | tr '\n' ' ')"
shows_reverse || e2e_fail "NO_COLOR=1 shows no reverse video"
e2e_send M-a
e2e_send -l "Plain"
e2e_wait_name_box "Plain"
e2e_pass "NO_COLOR=1: the form in reverse video and bold, without a colour, and it takes keys"
exit_with_status_zero

E2E_LIMITS="export NO_COLOR=" e2e_restart "$1"
e2e_pass_start_screen
e2e_wait_for "Kivoran v1.3"
shows_colours || e2e_fail "an empty NO_COLOR shows no colours"
e2e_pass "an empty NO_COLOR leaves the colours on"
exit_with_status_zero
