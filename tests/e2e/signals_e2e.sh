# SPDX-License-Identifier: MIT
# SIGTERM and SIGHUP end the program as Exit does: status 0, the terminal
# restored, and what was saved still in the data file at the next start.
# Usage: bash signals_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"

readonly SETTINGS_NOTICE="No Setup 'KIVORAN.CFG' file found"

program_pid() {
  local shell_pid
  shell_pid=$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_pid}')
  pgrep -P "$shell_pid" | head -n 1
}

e2e_start "$1"
e2e_answer_box "Creating New Data File"
e2e_answer_box "$SETTINGS_NOTICE"
e2e_pass_start_screen
e2e_send M-a
e2e_send -l "Signalled"
e2e_wait_for "Signalled"
e2e_send M-s
# Save shows the first record, the blank one; Next shows the saved one.
e2e_wait_gone "Signalled"
e2e_send M-n
e2e_wait_for "Signalled"

for signal in TERM HUP; do
  pid=$(program_pid)
  [ -n "$pid" ] || e2e_fail "cannot find the program's process"
  kill -s "$signal" "$pid"
  status=$(e2e_wait_status)
  [ "$status" = "0" ] || e2e_fail "SIG$signal should end with status 0, was $status"
  e2e_check_restored
  e2e_pass "SIG$signal ends with status 0 and the terminal restored"
  e2e_restart "$1"
  e2e_answer_box "$SETTINGS_NOTICE"
  e2e_pass_start_screen
  e2e_send Up
  e2e_wait_for "Signalled"
  e2e_pass "the saved record is there after SIG$signal"
done
