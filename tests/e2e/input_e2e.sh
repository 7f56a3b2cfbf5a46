# SPDX-License-Identifier: MIT
# What arrives at the keyboard is taken as typed, and what the system does
# to the program leaves the terminal in order: a byte that is not UTF-8
# drops nothing after it, a paste that holds an Esc runs no command, ASCII
# reads right in a locale that is not UTF-8, a file-size limit makes Save
# fail with a message instead of killing the program, and a signal whose
# default ends the program restores the terminal first.
# Usage: bash input_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"

readonly SETTINGS='"Name","Phone","Notes","F4","F5","F6","LPT1"'

program_pid() {
  local shell_pid
  shell_pid=$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_pid}')
  pgrep -P "$shell_pid" | head -n 1
}

exit_with_status_zero() {
  e2e_send M-x
  local status
  status=$(e2e_wait_status)
  [ "$status" = "0" ] || e2e_fail "Exit should end with status 0, ended with $status"
  e2e_check_restored
}

e2e_prepare
printf '%s\r\n' "$SETTINGS" >"$E2E_WORK_DIR/KIVORAN.CFG"
e2e_start "$1"
e2e_answer_box "Creating New Data File"
e2e_pass_start_screen

e2e_tmux send-keys -t "$E2E_SESSION" -H 41 ff 31 32 33
e2e_wait_name_box "A123"
e2e_pass "a byte that is not UTF-8 is skipped alone"

# A paste of abc, Esc, xdef between the terminal's paste markers.
e2e_tmux send-keys -t "$E2E_SESSION" -H 1b 5b 32 30 30 7e 61 62 63 1b 78 64 65 66 1b 5b 32 30 31 7e
e2e_wait_name_box "A123abcxdef"
e2e_program_ended && e2e_fail "the pasted Esc x ran Exit"
e2e_pass "a pasted Esc is dropped: the paste is typed text only"
exit_with_status_zero

# A locale that is not UTF-8: ASCII still reads right, the rest is kept.
E2E_LOCALE=C e2e_restart "$1"
e2e_pass_start_screen
e2e_send M-a
e2e_send -l "Zed42"
e2e_wait_name_box "Zed42"
e2e_pass "ASCII reads right in the C locale"
exit_with_status_zero

# A file-size limit below the data file's size: Save fails with the message,
# the program goes on, and Exit still ends it cleanly.
E2E_LIMITS="ulimit -f 20" e2e_restart "$1"
e2e_pass_start_screen
e2e_send M-a
e2e_send -l "Limited"
e2e_wait_name_box "Limited"
e2e_send M-s
e2e_wait_for "Error: "
e2e_send Enter
e2e_wait_gone "Error: "
e2e_name_box_is "Limited" || e2e_fail "the typed record should stay in the box"
exit_with_status_zero
e2e_pass "under a file-size limit Save reports the failure and the program goes on"

# Signals that end the program by default restore the terminal first.
for signal in USR1 ALRM; do
  e2e_restart "$1"
  e2e_pass_start_screen
  pid=$(program_pid)
  [ -n "$pid" ] || e2e_fail "cannot find the program's process"
  kill -s "$signal" "$pid"
  status=$(e2e_wait_status)
  [ "$status" -gt 128 ] || e2e_fail "SIG$signal should end the program by the signal, status $status"
  e2e_check_restored
  e2e_pass "SIG$signal ends the program with the terminal restored"
done
