# SPDX-License-Identifier: MIT
# The help viewer on the real program: installed into a prefix of its own
# and started in an empty folder, it shows topic 1 from the installed help
# file; then, with the help file in the folder, the blank invoice is printed
# into LPT1 after its question and compared byte for byte with topic 6;
# the program of the build tree finds the copy beside it from any folder,
# and a program with no copy anywhere names the places it looked in.
# Usage: bash help_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"

readonly SETTINGS_NOTICE="No Setup 'KIVORAN.CFG' file found"
readonly CREATION_TITLE="Creating New Data File"
readonly HELP_FILE="$(cd "$(dirname "$0")/../.." && pwd)/KIVORAN.HLP"
readonly BUILD_DIR="$(cd "$(dirname "$1")" && pwd)"
unset KIVORAN_LPT1 KIVORAN_LPT2 KIVORAN_LPT3

exit_program() {
  e2e_send M-x
  local status
  status=$(e2e_wait_status)
  [ "$status" = 0 ] || e2e_fail "Alt+X ended the program with status $status"
}

# The text lines of topic n of a help file with CR LF line ends, each ended
# by CR LF, as the viewer prints them.
topic_lines() {
  awk -v topic="$2" 'BEGIN { RS = "\r\n"; ORS = "\r\n" }
    reading { if ($0 ~ /^ *>/) exit; print; next }
    /^ *</ { if (++seen == topic) reading = 1 }' "$1"
}

file_has_bytes() { [ -f "$1" ] && [ "$(wc -c <"$1")" -ge "$2" ]; }

e2e_prepare
"${CMAKE_COMMAND:-cmake}" --install "$BUILD_DIR" --prefix "$E2E_DIR/prefix" >"$E2E_DIR/install.log" 2>&1 ||
  e2e_fail "cmake --install failed: $(cat "$E2E_DIR/install.log")"
[ -f "$E2E_DIR/prefix/share/kivoran/KIVORAN.HLP" ] || e2e_fail "the install put no KIVORAN.HLP in share/kivoran"
[ -x "$E2E_DIR/prefix/bin/kivoran" ] || e2e_fail "the install put no program in bin"
[ -z "$(ls -A "$E2E_WORK_DIR")" ] || e2e_fail "the work folder is not empty"

e2e_start "$E2E_DIR/prefix/bin/kivoran"
e2e_answer_box "$CREATION_TITLE"
e2e_answer_box "$SETTINGS_NOTICE"
e2e_pass_start_screen
e2e_send M-h
e2e_wait_for "General"
e2e_send Enter
e2e_wait_for "Information"
e2e_wait_for "KIVORAN - A CONTACT CARD FILE"
e2e_wait_row 0 '^ +Help Options *$'
ls "$E2E_WORK_DIR" | grep -qi '\.hlp$' && e2e_fail "a help file appeared in the work folder"
e2e_send_esc
e2e_wait_gone "Information"
exit_program
e2e_pass "installed into a prefix, Help > General shows topic 1 from share/kivoran"

cp "$HELP_FILE" "$E2E_WORK_DIR/KIVORAN.HLP"
e2e_restart "$1"
e2e_answer_box "$SETTINGS_NOTICE"
e2e_pass_start_screen
e2e_send M-h
e2e_wait_for "Invoice"
e2e_send Down Down Down Down Enter
e2e_wait_for "I N V O I C E"
e2e_send M-h
e2e_wait_for "Print"
e2e_send p
e2e_wait_for "Print Blank Invoice?"
e2e_send Enter
e2e_wait_gone "Print Blank Invoice?"
topic_lines "$HELP_FILE" 6 >"$E2E_DIR/invoice.txt"
[ "$(wc -l <"$E2E_DIR/invoice.txt")" -gt 20 ] || e2e_fail "topic 6 of KIVORAN.HLP is not the invoice"
e2e_wait_until "the invoice in LPT1" file_has_bytes "$E2E_WORK_DIR/LPT1" "$(wc -c <"$E2E_DIR/invoice.txt")"
cmp "$E2E_DIR/invoice.txt" "$E2E_WORK_DIR/LPT1" >&2 || e2e_fail "LPT1 holds: $(od -c "$E2E_WORK_DIR/LPT1" | head)"
e2e_pass "Help > Invoice, Print and OK print the blank invoice into LPT1"

e2e_send M-h
e2e_wait_for "Exit"
e2e_send x
e2e_wait_gone "Information"
exit_program
e2e_check_restored
e2e_pass "Exit closes the viewer; Alt+X ends with status 0"

rm "$E2E_WORK_DIR/KIVORAN.HLP"
e2e_restart "$1"
e2e_answer_box "$SETTINGS_NOTICE"
e2e_pass_start_screen
e2e_send M-h
e2e_wait_for "General"
e2e_send Enter
e2e_wait_for "KIVORAN - A CONTACT CARD FILE"
e2e_send_esc
e2e_wait_gone "Information"
exit_program
e2e_pass "the program of the build tree, started elsewhere, shows the help file beside it"

mkdir "$E2E_DIR/alone"
cp "$1" "$E2E_DIR/alone/kivoran"
e2e_restart "$E2E_DIR/alone/kivoran"
e2e_answer_box "$SETTINGS_NOTICE"
e2e_pass_start_screen
e2e_send M-h
e2e_wait_for "General"
e2e_send Enter
e2e_wait_for "KIVORAN.HLP not found"
e2e_wait_for "Looked in:"
e2e_wait_for "$E2E_WORK_DIR"
e2e_wait_for "$E2E_DIR/alone"
e2e_send Enter
e2e_wait_gone "Looked in:"
exit_program
e2e_check_restored
e2e_pass "with no help file anywhere, the message names the places looked in"
