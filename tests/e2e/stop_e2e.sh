# SPDX-License-Identifier: MIT
# A stop (SIGTSTP, as a job-control shell's Ctrl+Z sends it) hands the
# terminal back to the shell while the program is stopped: its screen, a
# visible cursor, no mouse reports or keypad mode. After fg the program takes the terminal again, draws its whole screen and
# takes keys. Ctrl+Z typed on the form, which the raw terminal hands over as
# a key, stops it the same way, and what is typed at the shell meanwhile goes
# to the shell. The program runs under an interactive bash, so that it is a
# job that can stop (in an orphaned process group a stop does nothing).
# Usage: bash stop_e2e.sh <path-to-kivoran>
case $0 in */*) e2e_scripts=${0%/*} ;; *) e2e_scripts=. ;; esac
. "$e2e_scripts/lib.sh" || { echo "FAIL: cannot read $e2e_scripts/lib.sh" >&2; exit 1; }

readonly SETTINGS_NOTICE="No Setup 'KIVORAN.CFG' file found"

# The shell's process and the program's, its child.
shell_pid() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_pid}'; }
program_pid() { pgrep -P "$(shell_pid)" | head -n 1; }

pane_flags() {
  e2e_tmux display-message -p -t "$E2E_SESSION" \
    'alternate=#{alternate_on} cursor=#{cursor_flag} mouse=#{mouse_any_flag} keypad=#{keypad_flag}'
}
pane_flags_are() { [ "$(pane_flags)" = "$1" ]; }

# As e2e_start, but typed into an interactive bash: the notes before, the
# program as a job of its own, and (once it has ended) the notes after, for
# e2e_wait_status and e2e_check_restored.
start_as_job() {
  local program
  program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  e2e_prepare
  e2e_tmux new-session -d -s "$E2E_SESSION" -x 80 -y 25 \
    "env TERM=$(e2e_terminal_type) LANG=C.UTF-8 LC_ALL=C.UTF-8 PS1='$ ' bash --norc --noprofile -i" ||
    e2e_fail "tmux could not start a session"
  e2e_send -l "cd '$E2E_WORK_DIR' && stty -g > '$E2E_DIR/stty.before' && printf '%s\\n' '$E2E_BEFORE_MARKER'"
  e2e_send Enter
  e2e_wait_for "$E2E_BEFORE_MARKER"
  e2e_send -l "'$program'"
  e2e_send Enter
}
end_job_notes() {
  e2e_send -l "echo \"status=\$?\" > '$E2E_DIR/status.file'; stty -g > '$E2E_DIR/stty.after'; printf '%s\\n' '$E2E_AFTER_MARKER'"
  e2e_send Enter
}

start_as_job "$1"
e2e_answer_box "Creating New Data File"
e2e_answer_box "$SETTINGS_NOTICE"
e2e_pass_start_screen
pid=$(program_pid)
[ -n "$pid" ] || e2e_fail "cannot find the program's process"

kill -s TSTP "$pid"
e2e_wait_for "$E2E_BEFORE_MARKER"
e2e_wait_for "Stopped"
e2e_wait_until "the shell's terminal modes" pane_flags_are "alternate=0 cursor=1 mouse=0 keypad=0"
e2e_pass "while stopped the shell has its screen and cursor back, without mouse reports or keypad mode"

e2e_send -l "fg"
e2e_send Enter
e2e_wait_row 0 'EXit +Print +Help +Options +Configure'
e2e_wait_for "Kivoran v1.3"
e2e_pane_lacks "$E2E_BEFORE_MARKER" || e2e_fail "the shell's screen shows after the program continued"
case $(pane_flags) in
  "alternate=1 cursor="?" mouse=1 keypad=1") ;;
  *) e2e_fail "terminal modes after continuing: $(pane_flags)" ;;
esac
e2e_send M-a
e2e_send -l "Continued"
e2e_wait_for "Continued"
e2e_pass "after SIGCONT the program redraws its screen and takes keys"

program_stopped() { [ "$(ps -o stat= -p "$pid" | cut -c 1)" = "T" ]; }
e2e_send C-z
e2e_wait_until "Ctrl+Z to stop the program" program_stopped
e2e_wait_until "the shell's terminal modes" pane_flags_are "alternate=0 cursor=1 mouse=0 keypad=0"
e2e_row_matches 0 'EXit' && e2e_fail "the program's screen shows while it is stopped"
e2e_send -l 'echo typed-at-$((6 * 7))'
e2e_send Enter
e2e_wait_until "the shell to run the line typed" e2e_pane_has "typed-at-42"
e2e_pass "Ctrl+Z stops the program and gives the shell its terminal and the lines typed"

e2e_send -l "fg"
e2e_send Enter
e2e_wait_row 0 'EXit +Print +Help +Options +Configure'
e2e_wait_for "Kivoran v1.3"
e2e_wait_name_box "Continued"
e2e_send -l "Again"
e2e_wait_name_box "ContinuedAgain"
e2e_pass "after Ctrl+Z and fg the program redraws whole, its boxes as they were, and takes keys"

e2e_send M-x
program_gone() { [ -z "$(program_pid)" ]; }
e2e_wait_until "the program to end" program_gone
end_job_notes
status=$(e2e_wait_status)
[ "$status" = "0" ] || e2e_fail "Exit should end with status 0, ended with $status"
e2e_check_restored
e2e_pass "Exit after the stop ends with status 0 and the terminal restored"
