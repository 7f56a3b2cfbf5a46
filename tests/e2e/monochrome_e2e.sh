# SPDX-License-Identifier: MIT
# Without colours (NO_COLOR set, or a vt100, which has none) the access
# characters that colour marks in red are underlined, and the record form's
# frame is drawn plain, not in reverse video, so that the grey form stands
# out from the blue main form behind it, which is reverse video too.
# Usage: bash monochrome_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"

readonly SETTINGS='"Name","Phone","Notes","F4","F5","F6","LPT1"'
readonly ESC=$'\e'

# The character follows an SGR sequence that sets underline (4).
underlined() { e2e_row "$1" -e | grep -qE "$ESC\\[([0-9]+;)*4(;[0-9]+)*m$2"; }

# The text of a row is drawn after a reset that set no reverse video (7):
# tmux starts every change of attributes with "0".
drawn_plain() {
  local row before reset
  row=$(e2e_row "$1" -e)
  before=${row%%"$2"*}
  [ "$before" != "$row" ] || return 1
  reset=$(printf '%s' "$before" | grep -oE "$ESC\\[0(;[0-9]+)*m" | tail -1)
  [ -n "$reset" ] && ! printf '%s' "$reset" | grep -qE '(\[|;)7(;|m)'
}

check_monochrome() {
  local how=$1
  e2e_pass_start_screen
  e2e_wait_for "Kivoran v1.3"
  e2e_wait_until "the X of EXit underlined ($how)" underlined 0 X
  underlined 0 P || e2e_fail "$how: the P of Print is not underlined: $(e2e_row 0 -e | cat -v)"
  underlined 17 S || e2e_fail "$how: the S of Save is not underlined: $(e2e_row 17 -e | cat -v)"
  drawn_plain 5 "Kivoran v1.3" || e2e_fail "$how: the frame of the record form is reverse: $(e2e_row 5 -e | cat -v)"
  e2e_send M-a
  e2e_send -l "Mono"
  e2e_wait_name_box "Mono"
  e2e_send M-x
  local status
  status=$(e2e_wait_status)
  [ "$status" = "0" ] || e2e_fail "$how: Exit ended with status $status"
  # A vt100 has no alternate screen to leave, so the shell's screen does not come back.
  [ "$how" = "TERM=vt100" ] || e2e_check_restored
  e2e_pass "$how: access characters underlined, the form's frame plain, and it takes keys"
}

e2e_prepare
printf '%s\r\n' "$SETTINGS" >"$E2E_WORK_DIR/KIVORAN.CFG"
E2E_LIMITS="export NO_COLOR=1" e2e_start "$1"
e2e_answer_box "Creating New Data File"
check_monochrome "NO_COLOR=1"

E2E_LIMITS="export TERM=vt100" e2e_restart "$1"
check_monochrome "TERM=vt100"
