# SPDX-License-Identifier: MIT
# kivoran sync with a real CardDAV server through the real vdirsyncer: a
# Radicale server on 127.0.0.1 (a free port, storage in the test's folder,
# no authentication), stopped by its pid in every outcome, and a vdirsyncer
# pair of the card file's vdir with it. Whole stories: cards up to the
# server, a phone's change down to the record and back with its second
# phone number kept, deletions both ways, quiet rounds, and a killed sync.
# Usage: bash carddav_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"

bin=$(realpath "$1") || exit 1
for tool in radicale vdirsyncer curl; do
  command -v "$tool" >/dev/null || e2e_fail "$tool is missing (scripts/install-deps.sh installs it)"
done
e2e_prepare
work=$E2E_WORK_DIR
radicale_pid=""
stop_radicale() {
  if [ -n "$radicale_pid" ]; then
    kill "$radicale_pid" 2>/dev/null
    wait "$radicale_pid" 2>/dev/null
    radicale_pid=""
  fi
}
trap 'stop_radicale; e2e_cleanup' EXIT

port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])') ||
  e2e_fail "no free port"
base="http://127.0.0.1:$port"
collection="$base/user/contacts/"
radicale --storage-filesystem-folder="$E2E_DIR/store" --server-hosts="127.0.0.1:$port" --auth-type=none \
  --logging-level=warning >"$E2E_DIR/radicale.log" 2>&1 &
radicale_pid=$!
for _ in $(seq 1 100); do
  curl -s -o /dev/null "$base/" && break
  kill -0 "$radicale_pid" 2>/dev/null || e2e_fail "radicale ended: $(cat "$E2E_DIR/radicale.log")"
  sleep 0.1
done
code=$(curl -s -o /dev/null -w '%{http_code}' -u user:pass -X MKCOL -H 'Content-Type: application/xml' \
  --data '<?xml version="1.0"?><mkcol xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><set><prop><resourcetype><collection/><C:addressbook/></resourcetype></prop></set></mkcol>' \
  "$collection")
[ "$code" = 201 ] || e2e_fail "the address book could not be made on the server: HTTP $code"

mkdir "$E2E_DIR/vdir" "$E2E_DIR/check" "$E2E_DIR/status"
cat >"$E2E_DIR/vdirsyncer.conf" <<CONF
[general]
status_path = "$E2E_DIR/status/"

[pair cards]
a = "local"
b = "server"
collections = null
conflict_resolution = "a wins"

[storage local]
type = "filesystem"
path = "$E2E_DIR/vdir/"
fileext = ".vcf"

[storage server]
type = "carddav"
url = "$collection"
username = "user"
password = "pass"

[pair check]
a = "checked"
b = "server"
collections = null

[storage checked]
type = "filesystem"
path = "$E2E_DIR/check/"
fileext = ".vcf"
CONF
vsync() { vdirsyncer -c "$E2E_DIR/vdirsyncer.conf" "$@" >>"$E2E_DIR/vdirsyncer.log" 2>&1 || e2e_fail "vdirsyncer $* failed: $(tail -5 "$E2E_DIR/vdirsyncer.log")"; }
vsync discover
ksync() { "$bin" -C "$work" sync "$E2E_DIR/vdir" >"$E2E_DIR/sync.out" 2>&1 || e2e_fail "kivoran sync failed: $(cat "$E2E_DIR/sync.out")"; }
# The server's cards, read back through a second pair: "FN|UID" lines, sorted.
server_cards() {
  # Without its status the pair takes both sides as new: the files
  # removed here are fetched again, nothing is deleted on the server.
  rm -f "$E2E_DIR"/check/*.vcf
  rm -rf "$E2E_DIR/status/check"*
  vsync discover check
  vsync sync check
  for f in "$E2E_DIR"/check/*.vcf; do
    [ -e "$f" ] || continue
    fn=$(grep -a '^FN' "$f" | head -1 | sed 's/^FN[^:]*://' | tr -d '\r')
    uid=$(grep -a '^UID' "$f" | head -1 | sed 's/^UID[^:]*://' | tr -d '\r')
    echo "$fn|$uid"
  done | sort
}
records() { "$bin" -C "$work" export | tail -n +2 | cut -d, -f1 | sort; }
# The server's own name (href) of the card whose FN is the name given.
server_href() {
  local href
  for href in $(curl -s -u user:pass -X PROPFIND -H 'Depth: 1' "$collection" |
    grep -o '<[^>]*href>[^<]*\.vcf</[^>]*href>' | sed 's/<[^>]*>//g'); do
    if curl -s -u user:pass "$base$href" | grep -q "^FN:$1"; then
      echo "$href"
      return 0
    fi
  done
  return 1
}

printf '"Name","Phone","E-mail","Address","Notes","Company","LPT1"\r\n' >"$work/KIVORAN.CFG"
printf 'Name,Phone\r\nAdams,111\r\nBaker,222\r\nClark,333\r\n' >"$E2E_DIR/in.csv"
"$bin" -C "$work" import "$E2E_DIR/in.csv" >/dev/null || e2e_fail "import failed"

# 1. Three records up to the server, with their names and UIDs.
ksync
vsync sync cards
cards=$(server_cards)
[ "$(echo "$cards" | wc -l)" -eq 3 ] || e2e_fail "the server holds: $cards"
for name in Adams Baker Clark; do
  echo "$cards" | grep -q "^$name|urn:uuid:" || e2e_fail "$name is not on the server with a UID: $cards"
done
e2e_pass "three records reach the server through kivoran sync and vdirsyncer, with names and UIDs"

# 2. A phone changes Adams on the server: a new name and a second number.
href=$(server_href Adams) || e2e_fail "Adams's card is not found on the server"
curl -s -u user:pass "$base$href" -o "$E2E_DIR/adams.vcf" || e2e_fail "GET failed"
awk '/^FN:Adams/ { sub(/^FN:Adams/, "FN:Adams Phone") } /^END:VCARD/ { printf "TEL;TYPE=work:+1 555 0199\r\n" } { print }' \
  "$E2E_DIR/adams.vcf" >"$E2E_DIR/adams2.vcf"
code=$(curl -s -o /dev/null -w '%{http_code}' -u user:pass -X PUT -H 'Content-Type: text/vcard' \
  --data-binary @"$E2E_DIR/adams2.vcf" "$base$href")
case $code in 20?) ;; *) e2e_fail "PUT of the phone's change failed: HTTP $code: $(cat -A "$E2E_DIR/adams2.vcf") $(tail -3 "$E2E_DIR/radicale.log")" ;; esac
vsync sync cards
ksync
records | grep -qx "Adams Phone" || e2e_fail "the record does not show the new name: $(records)"
# Then a field changed in the card file: the server's card gets it and
# keeps the second number.
e2e_start "$bin"
e2e_wait_for "Press Enter"
e2e_send Enter
e2e_wait_for "Adams Phone"
e2e_send Tab
for _ in $(seq 1 12); do e2e_send Delete; done
e2e_send -l "999-0000"
e2e_send M-s
saved() { "$bin" -C "$work" export | grep -q '999-0000'; }
e2e_wait_until "the Save of the new number" saved
e2e_send M-x
e2e_wait_status >/dev/null
ksync
vsync sync cards
server_cards >/dev/null
card=$(grep -l '^FN:Adams Phone' "$E2E_DIR"/check/*.vcf | head -1) || e2e_fail "Adams Phone left the server"
grep -q '999-0000' "$card" || e2e_fail "the server's card lacks the new number: $(cat "$card")"
grep -q '+1 555 0199' "$card" || e2e_fail "the server's card lost the second number: $(cat "$card")"
e2e_pass "a phone's change reaches the record, and the record's change the server, keeping the second TEL"

# 3. Deletions both ways.
href=$(server_href Clark) || e2e_fail "Clark's card is not found on the server"
curl -s -o /dev/null -u user:pass -X DELETE "$base$href" || e2e_fail "DELETE failed"
vsync sync cards
ksync
records | grep -qx Clark && e2e_fail "Clark, deleted on the server, is still a record"
e2e_tmux kill-session -t "$E2E_SESSION"
e2e_start "$bin"
e2e_wait_for "Press Enter"
e2e_send Enter
e2e_wait_for "Adams Phone"
e2e_send M-n
e2e_wait_for "Baker"
e2e_send M-d
e2e_wait_for "Remove Current Record?"
e2e_send Enter
e2e_wait_for "Adams Phone"
e2e_send M-x
e2e_wait_status >/dev/null
ksync
vsync sync cards
cards=$(server_cards)
[ "$cards" = "Adams Phone|$(echo "$cards" | sed -n 's/^Adams Phone|//p')" ] ||
  e2e_fail "the server should hold Adams Phone alone: $cards"
e2e_pass "a card deleted on the server deletes its record, a record deleted here its card"

# 4. Ten quiet rounds: nothing written anywhere, nothing doubled.
stamp=$E2E_DIR/quiet.stamp
touch "$stamp"
sleep 1
for _ in $(seq 1 10); do
  ksync
  grep -q '0 cards to the folder, 0 cards from it, 0 removed there, 0 deleted here' "$E2E_DIR/sync.out" ||
    e2e_fail "a quiet round did something: $(cat "$E2E_DIR/sync.out")"
  vsync sync cards
done
changed=$(find "$E2E_DIR/store" "$E2E_DIR/vdir" -type f -newer "$stamp" | grep -v '/\.Radicale\.' | wc -l)
[ "$changed" -eq 0 ] || e2e_fail "quiet rounds wrote $changed files: $(find "$E2E_DIR/store" "$E2E_DIR/vdir" -type f -newer "$stamp")"
[ "$(server_cards | wc -l)" -eq 1 ] || e2e_fail "quiet rounds doubled a card: $(server_cards)"
e2e_pass "ten rounds with nothing changed write nothing and double nothing"

# 5. A sync killed at a random moment, then both syncs again: the sides agree.
awk 'BEGIN { print "Name,Phone"; for (i = 0; i < 400; i++) printf "Person %04d,%d\r\n", i, i }' >"$E2E_DIR/many.csv"
"$bin" -C "$work" import "$E2E_DIR/many.csv" >/dev/null || e2e_fail "the import of 400 failed"
"$bin" -C "$work" sync "$E2E_DIR/vdir" >/dev/null 2>&1 &
pid=$!
sleep "0.0$((RANDOM % 9 + 1))"
kill -9 "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
ksync
vsync sync cards
ksync
here=$(records | wc -l)
there=$(server_cards | wc -l)
[ "$here" -eq 401 ] || e2e_fail "$here records after the killed sync, not 401"
[ "$there" -eq 401 ] || e2e_fail "the server holds $there cards after the killed sync, not 401"
e2e_pass "a sync killed part-way is finished by the next: 401 records, 401 cards on the server"
