# SPDX-License-Identifier: MIT
# A phone and the card file change the same card in one cycle of the
# manual page's (carddav_lib.sh), against a real CardDAV server and the
# real vdirsyncer: neither edit is lost. The same field is a conflict that
# changes nothing until --prefer settles it; different properties merge.
# The server is Radicale unless CARDDAV_SERVER names another.
# Usage: bash carddav_conflict_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/carddav_lib.sh"

carddav_start "$1"
printf 'Name,Phone\r\nAdams,111\r\nBaker,222\r\n' >"$E2E_DIR/in.csv"
"$bin" -C "$work" import "$E2E_DIR/in.csv" >/dev/null || e2e_fail "import failed"
cycle
[ "$(server_cards | wc -l)" -eq 2 ] || e2e_fail "the server holds: $(server_cards)"

# vdirsyncer wrote nothing to the server in the last cycle.
server_untouched() {
  if grep -i 'server' "$E2E_DIR/cycle.vdirsyncer" | grep -qiE 'copying|deleting'; then
    e2e_fail "vdirsyncer wrote to the server: $(cat "$E2E_DIR/cycle.vdirsyncer")"
  fi
}
# A cycle after which nothing is left to do: kivoran sync moved nothing and
# vdirsyncer copied nothing.
quiet_cycle() {
  cycle
  grep -q '0 cards to the folder, 0 cards from it, 0 removed there, 0 deleted here, 0 in conflict' \
    "$E2E_DIR/sync.out" || e2e_fail "the sides did not agree: $(cat "$E2E_DIR/sync.out")"
  if grep -qiE 'copying|deleting' "$E2E_DIR/cycle.vdirsyncer"; then
    e2e_fail "the sides did not agree: vdirsyncer said $(cat "$E2E_DIR/cycle.vdirsyncer")"
  fi
}
# The TEL values of a card, one a line.
tels() { grep -a '^TEL' | sed 's/^TEL[^:]*://' | tr -d '\r'; }

# A. The phone and the form change Adams's phone number in one cycle.
phone_edit Adams '/^TEL/ { sub(/:.*/, ":+1 555 0101\r") } { print }'
form_phone Adams "555-0202"
cycle 3
sed -n '/^In conflict/,$p' "$E2E_DIR/sync.out" | grep -q '(Adams)' ||
  e2e_fail "the summary does not name Adams's conflict: $(cat "$E2E_DIR/sync.out")"
grep -q ' 1 in conflict' "$E2E_DIR/sync.out" || e2e_fail "not one conflict: $(cat "$E2E_DIR/sync.out")"
[ "$(record_field Adams 2)" = "555-0202" ] || e2e_fail "the record lost the form's number: $(record_field Adams 2)"
[ "$(vdir_card Adams | tels)" = "+1 555 0101" ] || e2e_fail "the vdir lost the phone's number: $(vdir_card Adams)"
[ "$(server_card Adams | tels)" = "+1 555 0101" ] || e2e_fail "the server lost the phone's number: $(server_card Adams)"
server_untouched
# Settled for the phone's number, then a cycle: both sides hold it.
ksync --prefer remote
grep -q ' 1 card from it,' "$E2E_DIR/sync.out" || e2e_fail "--prefer remote took no card: $(cat "$E2E_DIR/sync.out")"
quiet_cycle
[ "$(record_field Adams 2)" = "+1 555 0101" ] || e2e_fail "the record did not take the phone's number: $(record_field Adams 2)"
[ "$(vdir_card Adams | tels)" = "+1 555 0101" ] || e2e_fail "the vdir's card changed: $(vdir_card Adams)"
[ "$(server_card Adams | tels)" = "+1 555 0101" ] || e2e_fail "the server's card changed: $(server_card Adams)"
e2e_pass "the same field changed on the phone and the form: a conflict that keeps both, then --prefer remote"

# B. The phone adds an e-mail address to Baker, the form changes Baker's
# phone number, in one cycle: both arrive on both sides.
phone_edit Baker '/^END:VCARD/ { printf "EMAIL:baker@example.org\r\n" } { print }'
form_phone Baker "555-0303" Up
cycle
card=$(server_card Baker)
[ "$(echo "$card" | tels)" = "555-0303" ] || e2e_fail "the server's card lacks the form's number: $card"
echo "$card" | grep -q '^EMAIL[^:]*:baker@example.org' || e2e_fail "the server's card lost the phone's e-mail: $card"
[ "$(record_field Baker 2)" = "555-0303" ] || e2e_fail "the record lost the form's number: $(record_field Baker 2)"
[ "$(record_field Baker 3)" = "baker@example.org" ] ||
  e2e_fail "the record lacks the phone's e-mail: $("$bin" -C "$work" export)"
quiet_cycle
e2e_pass "a phone's new e-mail and the form's new number on one card merge, on both sides"
