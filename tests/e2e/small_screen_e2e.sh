# SPDX-License-Identifier: MIT
# The smallest terminal: at 80 x 24, the size most terminal windows open at,
# the program starts without asking to be enlarged and shows the start
# screen and the record form; at 80 x 23 it asks, with the size it needs,
# and comes back when enlarged; in 40 columns the request wraps and still
# shows the size whole. Then names of double-width characters and with a
# combining accent show in the record form as typed. Last, while the request
# shows, a key does nothing and Alt+X ends the program as Exit does.
# Usage: bash small_screen_e2e.sh <path-to-kivoran>
case $0 in */*) e2e_scripts=${0%/*} ;; *) e2e_scripts=. ;; esac
. "$e2e_scripts/lib.sh" || { echo "FAIL: cannot read $e2e_scripts/lib.sh" >&2; exit 1; }

readonly SETTINGS_NOTICE="No Setup 'KIVORAN.CFG' file found"
readonly REQUEST="Please enlarge the terminal to 80 x 24"
# Row of the first text box: the record form's client area starts at row 6.
readonly NAME_ROW=8

# tmux takes the typed names as UTF-8 only in a UTF-8 locale.
export LC_ALL=C.UTF-8

name_row_has() { e2e_row "$NAME_ROW" | grep -qF -- "$1"; }
name_row_lacks() { ! name_row_has "$1"; }
wait_name_row() { e2e_wait_until "the name box to show \"$1\"" name_row_has "$1"; }
wait_name_row_gone() { e2e_wait_until "the name box to stop showing \"$1\"" name_row_lacks "$1"; }

E2E_ROWS=24 e2e_start "$1"
e2e_answer_box "Creating New Data File"
e2e_answer_box "$SETTINGS_NOTICE"
e2e_wait_for "Press Enter"
e2e_pane_has "enlarge" && e2e_fail "the program asked to be enlarged at 80 x 24"
e2e_pass_start_screen
e2e_wait_for "Kivoran v1.3"
e2e_pane_has "enlarge" && e2e_fail "the program asked to be enlarged at 80 x 24"
e2e_pass "at 80 x 24 the start screen and the record form show, no enlarge request"

e2e_resize 80 23
e2e_wait_for "$REQUEST or more (now 80 x 23)"
e2e_resize 80 24
e2e_wait_gone "$REQUEST"
e2e_wait_row 0 'EXit +Print +Help +Options +Configure'
e2e_wait_for "Kivoran v1.3"
e2e_pass "at 80 x 23 the program asks to be enlarged to 80 x 24 and comes back at 80 x 24"

e2e_resize 40 20
e2e_wait_for "$REQUEST"
e2e_wait_for "or more (now 40 x 20)"
e2e_resize 80 24
e2e_wait_gone "$REQUEST"
e2e_wait_for "Kivoran v1.3"
e2e_pass "in 40 columns the enlarge request wraps and shows 80 x 24 whole"

wide=$(printf '\346\274\242\345\255\227\343\203\206\343\202\271\343\203\210')  # 漢字テスト
accented=$(printf 'Jose\314\201')                                               # e + U+0301
e2e_send M-a
e2e_send -l "$wide"
wait_name_row "$wide"
e2e_send M-s
wait_name_row_gone "$wide"
e2e_send M-a
e2e_send -l "$accented"
wait_name_row "$accented"
e2e_send M-s
# Save shows the blank record, which sorts first; Next walks on in name
# order: José, then the wide name.
wait_name_row_gone "$accented"
e2e_send M-n
wait_name_row "$accented"
e2e_send M-n
wait_name_row "$wide"
# The box's frame stays where it was: the row is still the form's width.
[ "$(e2e_row "$NAME_ROW" | wc -L)" -le 80 ] || e2e_fail "the row with the wide name is wider than the screen"
e2e_pass "a name of wide characters and one with a combining accent show as typed"

e2e_resize 80 23
e2e_wait_for "$REQUEST or more (now 80 x 23)"
e2e_send x
e2e_expect_unchanged 0.3 "a key while the terminal is too small"
e2e_program_ended && e2e_fail "a key ended the program while the terminal was too small"
e2e_send M-x
status=$(e2e_wait_status)
[ "$status" = "0" ] || e2e_fail "Alt+X should end with status 0, ended with $status"
e2e_check_restored
e2e_pass "while the terminal is too small Alt+X ends the program, with the terminal restored"
