# SPDX-License-Identifier: MIT
# What the CardDAV stories share: a CardDAV server on 127.0.0.1 (a free
# port, storage in the test's folder, no authentication), stopped by its
# pid in every outcome, an empty address book on it, and the vdirsyncer
# pair "cards" of the card file's vdir with it as the manual page gives it
# (vdirsyncer's own conflict resolution: it overwrites nothing changed on
# both sides). Each cycle is the manual page's: vdirsyncer sync, kivoran
# sync, vdirsyncer sync.
#
# The server is CARDDAV_SERVER: radicale (unless set) or xandikos, which
# keeps each card as a file in a Git repository and makes its own ETags; a
# story runs unchanged against either.
#
#   . "$(dirname "$0")/lib.sh"
#   . "$(dirname "$0")/carddav_lib.sh"
#   carddav_start "$1"       # $bin, $work (the card file's folder), the server
#   radicale_start           # the server alone: $base, stopped at exit
#   dav_mkcol URL            # an empty address book at URL; its HTTP status
#   cycle                    # one whole cycle; kivoran sync must exit 0
#   cycle 3                  # the same, kivoran sync must exit 3
#   phone_edit NAME AWK      # a phone's change of NAME's card on the server
#   server_writes_since FILE # the server's stored files newer than FILE

CARDDAV_SERVER=${CARDDAV_SERVER:-radicale}
# What the server logs.
server_log=""

carddav_start() {
  e2e_binary "$1"
  command -v vdirsyncer >/dev/null || e2e_fail "vdirsyncer is missing (scripts/install-deps.sh installs it)"
  case $CARDDAV_SERVER in
    radicale) radicale_start ;;
    xandikos) xandikos_start ;;
    *) e2e_fail "no CardDAV server \"$CARDDAV_SERVER\": radicale or xandikos" ;;
  esac
  work=$E2E_WORK_DIR
  local code
  code=$(dav_mkcol "$collection")
  [ "$code" = 201 ] || e2e_fail "the address book could not be made on the server: HTTP $code"

  mkdir "$E2E_DIR/vdir" "$E2E_DIR/check" "$E2E_DIR/status"
  cat >"$E2E_DIR/vdirsyncer.conf" <<CONF
[general]
status_path = "$E2E_DIR/status/"

[pair cards]
a = "local"
b = "server"
collections = null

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
  vsync discover
  printf '"Name","Phone","E-mail","Address","Notes","Company","LPT1"\r\n' >"$work/KIVORAN.CFG"
}

# Radicale on 127.0.0.1 at a free port, its storage in the test's folder,
# without authentication; what it logs is in radicale.log. It is stopped by
# its pid when the script ends, in every outcome. $collection is the
# address book's URL, made by carddav_start.
radicale_start() {
  command -v radicale >/dev/null || e2e_fail "radicale is missing (scripts/install-deps.sh installs it)"
  e2e_prepare
  local port
  port=$(e2e_free_port) || exit 1
  base="http://127.0.0.1:$port"
  collection="$base/user/contacts/"
  server_log=$E2E_DIR/radicale.log
  radicale --storage-filesystem-folder="$E2E_DIR/store" --server-hosts="127.0.0.1:$port" --auth-type=none \
    --logging-level=warning >"$server_log" 2>&1 &
  e2e_server $!
  dav_wait_listening $!
}

# Xandikos the same way: its storage (a Git repository per collection) in
# the test's folder, the principal /user/ made at the start, the address
# book where its own defaults put one; what it logs is in xandikos.log.
xandikos_start() {
  command -v xandikos >/dev/null || e2e_fail "xandikos is missing (scripts/install-deps.sh installs it)"
  e2e_prepare
  local port
  port=$(e2e_free_port) || exit 1
  base="http://127.0.0.1:$port"
  collection="$base/user/contacts/addressbook/"
  server_log=$E2E_DIR/xandikos.log
  xandikos -d "$E2E_DIR/store" -l 127.0.0.1 -p "$port" --autocreate >"$server_log" 2>&1 &
  e2e_server $!
  dav_wait_listening $!
}

# Until the server at $base answers; it must not end meanwhile.
dav_wait_listening() {
  command -v curl >/dev/null || e2e_fail "curl is missing (scripts/install-deps.sh installs it)"
  for _ in $(seq 1 100); do
    curl -s -o /dev/null "$base/" && return 0
    kill -0 "$1" 2>/dev/null || e2e_fail "$CARDDAV_SERVER ended: $(cat "$server_log")"
    sleep 0.1
  done
  e2e_fail "$CARDDAV_SERVER did not answer at $base: $(cat "$server_log")"
}

# The files the server stored since the file given was touched: none for
# what only reads. Radicale's lock and cache files do not count.
server_writes_since() {
  find "$E2E_DIR/store" -type f -newer "$1" | grep -v '/\.Radicale\.'
}

# Makes an empty address book at the URL given and prints the HTTP status.
dav_mkcol() {
  curl -s -o /dev/null -w '%{http_code}' -u user:pass -X MKCOL -H 'Content-Type: application/xml' \
    --data '<?xml version="1.0"?><mkcol xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><set><prop><resourcetype><collection/><C:addressbook/></resourcetype></prop></set></mkcol>' \
    "$1"
}

# vdirsyncer, which must succeed; what it said is in vdirsyncer.out, and
# what every run said in vdirsyncer.log.
vsync() {
  vdirsyncer -c "$E2E_DIR/vdirsyncer.conf" "$@" >"$E2E_DIR/vdirsyncer.out" 2>&1
  local status=$?
  cat "$E2E_DIR/vdirsyncer.out" >>"$E2E_DIR/vdirsyncer.log"
  [ "$status" -eq 0 ] || e2e_fail "vdirsyncer $* failed: $(tail -5 "$E2E_DIR/vdirsyncer.out")"
}

# kivoran sync of the vdir with the options given, which must exit with
# $expect (0 unless set); its summary is in sync.out.
ksync() {
  local status=0
  "$bin" -C "$work" sync "$@" "$E2E_DIR/vdir" >"$E2E_DIR/sync.out" 2>&1 || status=$?
  [ "$status" -eq "${expect:-0}" ] ||
    e2e_fail "kivoran sync${*:+ $*} exited $status, not ${expect:-0}: $(cat "$E2E_DIR/sync.out")"
}

# One cycle as the manual page gives it; kivoran sync must exit with the
# status given (0 unless given). Both runs of vdirsyncer's are kept in
# cycle.vdirsyncer.
cycle() {
  vsync sync cards
  cp "$E2E_DIR/vdirsyncer.out" "$E2E_DIR/cycle.vdirsyncer"
  expect=${1:-0} ksync
  vsync sync cards
  cat "$E2E_DIR/vdirsyncer.out" >>"$E2E_DIR/cycle.vdirsyncer"
}

# The server's cards, read back through a second pair into check/:
# "FN|UID" lines, sorted.
server_cards() {
  # Without its status the pair takes both sides as new: the files
  # removed here are fetched again, nothing is deleted on the server.
  rm -f "$E2E_DIR"/check/*.vcf
  rm -rf "$E2E_DIR/status/check"*
  vsync discover check
  vsync sync check
  local f fn uid
  for f in "$E2E_DIR"/check/*.vcf; do
    [ -e "$f" ] || continue
    fn=$(grep -a '^FN' "$f" | head -1 | sed 's/^FN[^:]*://' | tr -d '\r')
    uid=$(grep -a '^UID' "$f" | head -1 | sed 's/^UID[^:]*://' | tr -d '\r')
    echo "$fn|$uid"
  done | sort
}

# How many cards the server holds, in one PROPFIND.
server_count() {
  curl -s -u user:pass -X PROPFIND -H 'Depth: 1' "$collection" | grep -o '<[^>]*href>[^<]*\.vcf</[^>]*href>' | wc -l
}

records() { "$bin" -C "$work" export | tail -n +2 | cut -d, -f1 | sort; }

# Field n (1 is the name) of the record named, as the export gives it.
record_field() {
  "$bin" -C "$work" export | tr -d '\r' | awk -F, -v name="$1" -v n="$2" '$1 == name { print $n }'
}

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

# The server's card of the name given, as a GET returns it.
server_card() {
  local href
  href=$(server_href "$1") || e2e_fail "$1's card is not found on the server"
  curl -s -u user:pass "$base$href" || e2e_fail "GET of $1's card failed"
}

# The vdir's card of the name given (vdirsyncer writes its lines with LF
# alone, kivoran with CR LF).
vdir_card() {
  local f
  f=$(grep -lE "^FN:$1"$'\r'"?\$" "$E2E_DIR"/vdir/*.vcf | head -1)
  [ -n "$f" ] || e2e_fail "$1's card is not in the vdir"
  cat "$f"
}

# A phone changes the card of the name given on the server: the awk
# program turns the card as the server has it into the one PUT back.
phone_edit() {
  local name=$1 program=$2 href code
  href=$(server_href "$name") || e2e_fail "$name's card is not found on the server"
  curl -s -u user:pass "$base$href" -o "$E2E_DIR/phone.vcf" || e2e_fail "GET failed"
  awk "$program" "$E2E_DIR/phone.vcf" >"$E2E_DIR/phone2.vcf"
  cmp -s "$E2E_DIR/phone.vcf" "$E2E_DIR/phone2.vcf" && e2e_fail "the phone's change of $name changed nothing"
  code=$(curl -s -o /dev/null -w '%{http_code}' -u user:pass -X PUT -H 'Content-Type: text/vcard' \
    --data-binary @"$E2E_DIR/phone2.vcf" "$base$href")
  case $code in 20?) ;; *) e2e_fail "PUT of the phone's change failed: HTTP $code: $(cat -A "$E2E_DIR/phone2.vcf") $(tail -3 "$server_log")" ;; esac
}

# On the real card file: the record shown after the keys given (none for
# the first) gets the Phone given, saved, and the card file is left.
form_phone() {
  local name=$1 phone=$2
  shift 2
  rm -f "$E2E_DIR/status.file" "$E2E_DIR/stty.before" "$E2E_DIR/stty.after"
  e2e_start "$bin"
  e2e_pass_start_screen
  local key
  for key in "$@"; do e2e_send "$key"; done
  e2e_wait_name_box "$name"
  e2e_send Tab
  for _ in $(seq 1 12); do e2e_send Delete; done
  e2e_send -l "$phone"
  e2e_send M-s
  e2e_wait_until "the Save of $name's new number" form_saved "$name" "$phone"
  e2e_send M-x
  e2e_wait_status >/dev/null
  e2e_tmux kill-session -t "$E2E_SESSION"
}
form_saved() { [ "$(record_field "$1" 2)" = "$2" ]; }
