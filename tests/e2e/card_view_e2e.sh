# SPDX-License-Identifier: MIT
# The card view on the real binary, at 80 x 24 and at 80 x 25: a phone's
# card of Anna imported with kivoran import, then Ctrl+K on the record form
# shows her fields first and then the values kept in her card, in words,
# the window whole on the screen; typing changes nothing, PageDown scrolls
# to the last value, Esc closes it; Options > Card opens it again and Enter
# closes it. The record list marks Anna's row with a +.
# Usage: bash card_view_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"

readonly VIEW_TITLE=" Card "
readonly CARD_HEADING="In the card, not on the form:"

# tmux takes the keys as UTF-8 only in a UTF-8 locale.
export LC_ALL=C.UTF-8

e2e_prepare
printf '"Name","Mobile","Notes","F4","F5","F6","LPT1"\r\n' >"$E2E_WORK_DIR/KIVORAN.CFG"
printf '%s\r\n' "BEGIN:VCARD" "VERSION:3.0" "FN:Anna Schäfer" "N:Schäfer;Anna;;;" \
  "TEL;TYPE=CELL:+49 171 1234567" "TEL;TYPE=WORK:+49 30 555 0100" "EMAIL;TYPE=HOME:anna@example.org" \
  "BDAY:1985-04-12" "ADR;TYPE=HOME:;;Hauptstr. 5;Berlin;;10115;Germany" "NOTE:likes green tea" \
  "PHOTO;ENCODING=b;TYPE=JPEG:$(head -c 16384 /dev/zero | tr '\0' 'A')" "CATEGORIES:Friends" \
  "URL:https://anna.example.org" "X-SKYPE:anna.s" "UID:u-anna" "END:VCARD" >"$E2E_DIR/anna.vcf"
"$1" -C "$E2E_WORK_DIR" import "$E2E_DIR/anna.vcf" >/dev/null 2>&1 || e2e_fail "kivoran import failed"

for rows in 24 25; do
  if [ "$rows" = 24 ]; then E2E_ROWS=24 e2e_start "$1"; else E2E_ROWS=25 e2e_restart "$1"; fi
  e2e_pass_start_screen
  e2e_wait_name_box "Anna Schäfer"

  e2e_send C-k
  e2e_wait_for "$VIEW_TITLE"
  for line in "Name (field 1): Anna Schäfer" "Mobile (field 2): +49 171 1234567" "$CARD_HEADING" \
    "Work phone: +49 30 555 0100" "E-mail (home): anna@example.org" "Birthday 12 April 1985" \
    "Address (home): Hauptstr. 5, 10115 Berlin, Germany" "Photo (JPEG, 12 KB)" "Esc or Enter closes."; do
    e2e_pane_has "$line" || e2e_fail "the card view at 80 x $rows should show \"$line\""
  done
  e2e_row 22 | grep -qF "└────" || e2e_fail "the card view's bottom line should be on row 22 at 80 x $rows"
  e2e_pass "Ctrl+K shows the fields, then the card's values in words, at 80 x $rows"

  e2e_send -l "x"
  e2e_send BSpace
  e2e_pane_has "Name (field 1): Anna Schäfer" || e2e_fail "typing should change nothing in the card view"
  e2e_send PageDown
  e2e_send PageDown
  e2e_wait_for "Skype: anna.s"
  e2e_send_esc
  e2e_wait_gone "$CARD_HEADING"
  e2e_name_box_is "Anna Schäfer" || e2e_fail "Esc should leave the record form as it was"
  e2e_pass "read only, PageDown scrolls to the last value, Esc closes it"

  e2e_send M-o
  e2e_wait_for "Card..."
  e2e_send Down
  e2e_send Down
  e2e_send Enter
  e2e_wait_for "$CARD_HEADING"
  e2e_send Enter
  e2e_wait_gone "$CARD_HEADING"
  e2e_pass "Options > Card opens it, Enter closes it"

  e2e_send C-l
  e2e_wait_for "1 of 1 record"
  e2e_row 8 | grep -qE "Anna Schäfer .*\+" || e2e_fail "the record list should mark Anna's row with a +"
  e2e_send_esc
  e2e_wait_gone "1 of 1 record"
  e2e_pass "the record list marks the record whose card holds more"

  e2e_send M-x
  status=$(e2e_wait_status)
  [ "$status" = "0" ] || e2e_fail "Exit should end with status 0, ended with $status"
done
