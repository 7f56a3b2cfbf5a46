# SPDX-License-Identifier: MIT
# kivoran sync with a real CardDAV server through the real vdirsyncer, in
# the cycle the manual page gives (carddav_lib.sh). Whole stories: cards up
# to the server, a phone's change down to the record and back with its
# second phone number kept, deletions both ways, quiet rounds, and a killed
# sync. The server is Radicale unless CARDDAV_SERVER names another
# (carddav_lib.sh).
# Usage: bash carddav_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/carddav_lib.sh"

carddav_start "$1"
printf 'Name,Phone\r\nAdams,111\r\nBaker,222\r\nClark,333\r\n' >"$E2E_DIR/in.csv"
"$bin" -C "$work" import "$E2E_DIR/in.csv" >/dev/null || e2e_fail "import failed"

# 1. Three records up to the server, with their names and UIDs.
cycle
cards=$(server_cards)
[ "$(echo "$cards" | wc -l)" -eq 3 ] || e2e_fail "the server holds: $cards"
for name in Adams Baker Clark; do
  echo "$cards" | grep -q "^$name|urn:uuid:" || e2e_fail "$name is not on the server with a UID: $cards"
done
e2e_pass "three records reach the server through kivoran sync and vdirsyncer, with names and UIDs"

# 2. A phone changes Adams on the server: a new name and a second number.
phone_edit Adams '/^FN:Adams/ { sub(/^FN:Adams/, "FN:Adams Phone") } /^END:VCARD/ { printf "TEL;TYPE=work:+1 555 0199\r\n" } { print }'
cycle
records | grep -qx "Adams Phone" || e2e_fail "the record does not show the new name: $(records)"
# Then a field changed in the card file: the server's card gets it and
# keeps the second number.
form_phone "Adams Phone" "999-0000"
cycle
card=$(server_card "Adams Phone")
echo "$card" | grep -q '999-0000' || e2e_fail "the server's card lacks the new number: $card"
echo "$card" | grep -q '+1 555 0199' || e2e_fail "the server's card lost the second number: $card"
e2e_pass "a phone's change reaches the record, and the record's change the server, keeping the second TEL"

# 3. Deletions both ways.
href=$(server_href Clark) || e2e_fail "Clark's card is not found on the server"
curl -s -o /dev/null -u user:pass -X DELETE "$base$href" || e2e_fail "DELETE failed"
cycle
records | grep -qx Clark && e2e_fail "Clark, deleted on the server, is still a record"
rm -f "$E2E_DIR/status.file"
e2e_start "$bin"
e2e_pass_start_screen
e2e_wait_name_box "Adams Phone"
e2e_send M-n
e2e_wait_name_box "Baker"
e2e_send M-d
e2e_wait_for "Remove Current Record?"
e2e_send Enter
e2e_wait_name_box "Adams Phone"
e2e_send M-x
e2e_wait_status >/dev/null
e2e_tmux kill-session -t "$E2E_SESSION"
cycle
cards=$(server_cards)
[ "$cards" = "Adams Phone|$(echo "$cards" | sed -n 's/^Adams Phone|//p')" ] ||
  e2e_fail "the server should hold Adams Phone alone: $cards"
e2e_pass "a card deleted on the server deletes its record, a record deleted here its card"

# 4. Ten quiet cycles: nothing written anywhere, nothing doubled.
stamp=$E2E_DIR/quiet.stamp
touch "$stamp"
sleep 1
for _ in $(seq 1 10); do
  cycle
  grep -q '0 cards to the folder, 0 cards from it, 0 removed there, 0 deleted here' "$E2E_DIR/sync.out" ||
    e2e_fail "a quiet cycle did something: $(cat "$E2E_DIR/sync.out")"
done
changed=$(server_writes_since "$stamp"; find "$E2E_DIR/vdir" -type f -newer "$stamp")
[ -z "$changed" ] || e2e_fail "quiet cycles wrote: $changed"
[ "$(server_cards | wc -l)" -eq 1 ] || e2e_fail "quiet cycles doubled a card: $(server_cards)"
e2e_pass "ten cycles with nothing changed write nothing and double nothing"

# 5. The kivoran sync of a cycle killed at a random moment, then a whole
# cycle: the sides agree.
awk 'BEGIN { print "Name,Phone"; for (i = 0; i < 400; i++) printf "Person %04d,%d\r\n", i, i }' >"$E2E_DIR/many.csv"
"$bin" -C "$work" import "$E2E_DIR/many.csv" >/dev/null || e2e_fail "the import of 400 failed"
vsync sync cards
"$bin" -C "$work" sync "$E2E_DIR/vdir" >/dev/null 2>&1 &
pid=$!
sleep "0.0$((RANDOM % 9 + 1))"
kill -9 "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
vsync sync cards
cycle
here=$(records | wc -l)
there=$(server_count)
[ "$here" -eq 401 ] || e2e_fail "$here records after the killed sync, not 401"
[ "$there" -eq 401 ] || e2e_fail "the server holds $there cards after the killed sync, not 401"
e2e_pass "a sync killed part-way is finished by the next cycle: 401 records, 401 cards on the server"
