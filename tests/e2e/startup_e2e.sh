# SPDX-License-Identifier: MIT
# Start-up in an empty folder: the start-up notices, the start screen with
# "EXit" alone on the menu bar, Ctrl+P and Alt+P doing nothing before the
# start screen's button, the five menu titles after it, and Alt+X ending the
# program with status 0 and the terminal restored.
# Usage: bash startup_e2e.sh <path-to-kivoran>
case $0 in */*) e2e_scripts=${0%/*} ;; *) e2e_scripts=. ;; esac
. "$e2e_scripts/lib.sh" || { echo "FAIL: cannot read $e2e_scripts/lib.sh" >&2; exit 1; }

readonly SETTINGS_NOTICE="No Setup 'KIVORAN.CFG' file found"
readonly CREATION_TITLE="Creating New Data File"

start_screen_up() {
  e2e_pane_has "Kivoran v1.3" && e2e_pane_has "Press Enter" &&
    e2e_pane_lacks "$SETTINGS_NOTICE" && e2e_pane_lacks "$CREATION_TITLE"
}

# Close each start-up message box there is (a first start shows two, a later
# start none) with Enter, until the start screen is up on its own.
answer_startup_messages() {
  local deadline=$(($(e2e_now_ms) + E2E_TIMEOUT_SECONDS * 1000)) message
  until start_screen_up; do
    for message in "$SETTINGS_NOTICE" "$CREATION_TITLE"; do
      if e2e_pane_has "$message"; then
        e2e_send Enter
        e2e_wait_gone "$message"
      fi
    done
    e2e_program_ended && e2e_fail "the program ended during start-up (status $(e2e_wait_status))"
    [ "$(e2e_now_ms)" -lt "$deadline" ] || e2e_fail "timed out waiting for the start screen"
    sleep "$E2E_POLL_SECONDS"
  done
}

trimmed_row() { e2e_row "$1" | sed 's/^ *//; s/ *$//'; }

e2e_start "$1"
answer_startup_messages
e2e_pass "start screen shows \"Kivoran v1.3\" and \"Press Enter\""

[ "$(trimmed_row 0)" = "EXit" ] || e2e_fail "row 0 should show \"EXit\" alone, shows \"$(trimmed_row 0)\""
# The access letter X is drawn in other colours than the E before it and the "it" after it.
esc=$'\033'
[[ "$(e2e_row 0 -e)" =~ E(${esc}\[[0-9\;]*m)+X(${esc}\[[0-9\;]*m)+it ]] ||
  e2e_fail "the X of \"EXit\" is not highlighted: $(e2e_row 0 -e | cat -v)"
e2e_pass "menu bar shows \"EXit\" alone with the X highlighted"

e2e_send C-p
e2e_expect_unchanged 0.5 "Ctrl+P before the start screen's button"
e2e_send M-p
e2e_expect_unchanged 0.5 "Alt+P before the start screen's button"
e2e_pass "Ctrl+P and Alt+P do nothing on the start screen"

# Had either key opened anything, this Enter would go to it instead of the button.
e2e_send Enter
e2e_wait_row 0 'EXit +Print +Help +Options +Configure'
e2e_row 0 | grep -qF '&' && e2e_fail "row 0 shows an access-key mark: $(e2e_row 0)"
e2e_wait_gone "Press Enter"
e2e_pass "Enter brings back the menu titles EXit, Print, Help, Options, Configure"

e2e_send M-x
status=$(e2e_wait_status)
[ "$status" = 0 ] || e2e_fail "Alt+X ended the program with status $status"
e2e_check_restored
e2e_pass "Alt+X ends the program with status 0 and the terminal restored"
