# SPDX-License-Identifier: MIT
# Printing on the real program: a record printout and an envelope with a
# return address into the port file LPT1, compared byte for byte; then a
# printout through a printer command on LPT2, and one through a command
# that fails on LPT3, which shows the printer message.
# Usage: bash printing_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"

readonly SETTINGS_NOTICE="No Setup 'KIVORAN.CFG' file found"
readonly CREATION_TITLE="Creating New Data File"
readonly NOT_READY="Printer is not Ready - Check and try again."
readonly FIELDS=("Pat Smith" "12 High Street" "Riverside" "Southshire" "Country")
readonly RETURN_ADDRESS=("Kim Example" "1 Main Street" "Springfield" "  Northshire" "Country")

# The commands the program runs for LPT2 and LPT3, from its own folder; the
# tmux server started below passes them on to the program.
unset KIVORAN_LPT1
export KIVORAN_LPT2='cat > out.txt'
export KIVORAN_LPT3='cat > /dev/null; exit 1'

file_has_bytes() { [ -f "$1" ] && [ "$(wc -c <"$1")" -ge "$2" ]; }

# Waits until the file holds as many bytes as the expected one, then compares.
expect_file() {
  local actual=$1 expected=$2 what=$3
  e2e_wait_until "$what" file_has_bytes "$actual" "$(wc -c <"$expected")"
  cmp "$expected" "$actual" >&2 || e2e_fail "$what differs: $(od -c "$actual" | head -40)"
}

# Printer Setup, the option below the port in use, Save.
choose_next_port() {
  e2e_send M-p
  e2e_wait_for "Printer Setup"
  e2e_send Down Down Enter
  e2e_wait_for "Printer Port"
  e2e_send Down
  e2e_send M-s
  e2e_wait_gone "Printer Port"
}

e2e_start "$1"
e2e_answer_box "$CREATION_TITLE"
e2e_answer_box "$SETTINGS_NOTICE"
e2e_pass_start_screen

# Five fields typed over the blank record, Enter moving down, then Save:
# the record form shows the stored record, each field padded to 35.
for field in "${FIELDS[@]}"; do
  e2e_send -l "$field"
  e2e_send Enter
done
e2e_send M-s
e2e_wait_for "${FIELDS[4]}"
sleep 0.2

e2e_send C-p
{
  printf '\r\n\r\n'
  for n in 1 2 3 4 5 6; do printf '  Field #%d    : %-35s\r\n' "$n" "${FIELDS[n - 1]:-}"; done
} >"$E2E_DIR/record.txt"
expect_file "$E2E_WORK_DIR/LPT1" "$E2E_DIR/record.txt" "the record printout in LPT1"
e2e_pass "Ctrl+P prints the record into LPT1"

e2e_send M-o
e2e_wait_for "Return Address"
e2e_send Enter
e2e_wait_for "Off"
e2e_send Enter
e2e_wait_for "Enter Return address, then ALT+Q"
e2e_wait_row 0 '^ +Quit *$'
for line in "${RETURN_ADDRESS[@]}"; do
  e2e_send -l "$line"
  e2e_send Enter
done
e2e_wait_for "Line #5:${RETURN_ADDRESS[4]}"
e2e_send C-p
e2e_expect_unchanged 0.3 "Ctrl+P while the return-address form is active"
e2e_send M-q
e2e_wait_row 0 'EXit +Print +Help +Options +Configure'

e2e_send C-a
{
  cat "$E2E_DIR/record.txt"
  for line in "${RETURN_ADDRESS[@]}"; do printf '%s\r\n' "$line"; done
  printf '\r\n\r\n\r\n\r\n\r\n'
  for field in "${FIELDS[@]}"; do printf '%36s%-35s\r\n' "" "$field"; done
  printf '\r\n\r\n\r\n\r\n\r\n'
} >"$E2E_DIR/envelope.txt"
expect_file "$E2E_WORK_DIR/LPT1" "$E2E_DIR/envelope.txt" "the record and the envelope in LPT1"
e2e_pass "Ctrl+A prints the envelope with the return address after the record"

choose_next_port
e2e_send C-p
expect_file "$E2E_WORK_DIR/out.txt" "$E2E_DIR/record.txt" "the record printout through the LPT2 command"
e2e_pass "KIVORAN_LPT2='cat > out.txt' gets the record printout"

choose_next_port
e2e_send C-p
e2e_wait_for "$NOT_READY"
e2e_pane_has "Error!" || e2e_fail "the printer message has not the title \"Error!\""
e2e_send Enter
e2e_wait_gone "$NOT_READY"
e2e_pass "a printer command that exits 1 shows the printer message"

cmp -s "$E2E_WORK_DIR/LPT1" "$E2E_DIR/envelope.txt" || e2e_fail "LPT1 changed after the port change"
e2e_send M-x
status=$(e2e_wait_status)
[ "$status" = 0 ] || e2e_fail "Alt+X with the return-address form open ended with status $status"
e2e_check_restored
e2e_pass "Alt+X with the return-address form open ends with status 0"
