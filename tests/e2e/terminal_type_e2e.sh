# SPDX-License-Identifier: MIT
# A TERM whose description is not installed: one of a family that speaks
# xterm's sequences is drawn as xterm-256color, with a note on standard error
# that names the package which has its own; any other ends the program with
# status 1 and a message that names the package of most descriptions.
# Usage: bash terminal_type_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"

# The pane with the lines the terminal wrapped joined again.
pane_says() { e2e_capture -J | tr -d '\n' | grep -qF "$1"; }
wait_for_words() { e2e_wait_until "\"$1\" on the screen" pane_says "$1"; }

readonly SETTINGS='"Name","Phone","Notes","F4","F5","F6","LPT1"'

e2e_prepare
printf '%s\r\n' "$SETTINGS" >"$E2E_WORK_DIR/KIVORAN.CFG"
# No description of this one is installed, whatever the machine has of foot.
E2E_LIMITS="export TERM=foot-not-installed" e2e_start "$1"
e2e_answer_box "Creating New Data File"
e2e_pass_start_screen
e2e_wait_for "Kivoran v1.3"
e2e_send M-a
e2e_send -l "Foot"
e2e_wait_name_box "Foot"
e2e_send M-x
status=$(e2e_wait_status)
[ "$status" = 0 ] || e2e_fail "Exit ended with status $status"
wait_for_words 'kivoran: the terminal type "foot-not-installed" is not installed'
wait_for_words 'foot-terminfo'
wait_for_words 'drawing as xterm-256color'
e2e_pass "a missing foot description: drawn as xterm-256color, the package named"

E2E_LIMITS="export TERM=nosuchterminal" e2e_restart "$1"
status=$(e2e_wait_status)
[ "$status" = 1 ] || e2e_fail "an unknown terminal ended with status $status"
wait_for_words 'the terminal type "nosuchterminal" is not known'
wait_for_words 'the package ncurses-term holds those of most terminals'
e2e_pass "an unknown terminal type ends with status 1, naming ncurses-term"
