# SPDX-License-Identifier: MIT
# What the card file hands on after importing a phone's or a mail program's
# export is taken by the real peers. Every file of tests/fixtures/cards is
# imported into a fresh folder; the cards of export --vdir, and then those
# of sync into an empty vdir, must be listed by khard (exit 0, every card),
# read by python's vobject as exactly one vCard each with an FN and a UID,
# and stored by a real Radicale (PUT: 201). For the forged-lines fixtures,
# whose values carry U+2028, U+2029 and U+0085 before text such as
# "UID:urn:uuid:stolen", no card may gain a UID or a TEL from them, and
# neither export (vCard, CSV) may carry those characters.
# Every refusal is named, with the card and the peer's own message, before
# the test fails.
# Usage: bash peers_accept_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/carddav_lib.sh"

bin=$(realpath "$1") || exit 1
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$(cd "$here/../fixtures/cards" && pwd) || exit 1
# The system's python, which has vobject; the one on PATH may not.
python=/usr/bin/python3
command -v khard >/dev/null || e2e_fail "khard is missing (scripts/install-deps.sh installs it)"
$python -c 'import vobject' 2>/dev/null || e2e_fail "python3-vobject is missing (scripts/install-deps.sh installs it)"
radicale_start
settings='"Name","Phone","E-mail","Address","Notes","Company","LPT1"'

declare -A labels
# The bytes of U+2028, U+2029 and U+0085 in UTF-8.
separators=($'\xe2\x80\xa8' $'\xe2\x80\xa9' $'\xc2\x85')
separator_names=(U+2028 U+2029 U+0085)

# refuse FIXTURE WAY FILE PEER MESSAGE: one refusal, named on standard
# error; FILE "" for one that concerns every card.
refuse() {
  local card="card $3"
  [ -z "$3" ] && card="every card"
  [ -n "$3" ] && [ -n "${labels[$3]:-}" ] && card="card \"${labels[$3]}\" ($3)"
  fixture_refusals=$((fixture_refusals + 1))
  echo "REFUSED: $1, $2, $card: $4: $5" >&2
}

# A peer's message on one line, without the test's folder.
one_line() { sed "s|$E2E_DIR/[^ ]*/||g" | tr -s '\r\n\t' '   ' | sed 's/ *$//'; }

khard_config() {
  cat >"$2" <<CONF
[addressbooks]
[[cards]]
path = $1

[general]
default_action = list
editor = /bin/false
merge_editor = /bin/false
CONF
}

# What khard said on standard error: its error, or the last line of a
# traceback, without its advice and warnings.
khard_said() {
  if grep -q '^Traceback' "$1"; then
    grep -v '^ ' "$1" | tail -1 | one_line
  else
    grep -v -e '^Use --debug' -e '^Filtering some problematic tags' -e '^Wrapping vCard with unsupported version' \
      -e '^Error when parsing' "$1" | one_line
  fi
}

# What Radicale logged for the PUT of the path given: its "Bad PUT request"
# and the reason, without the traceback.
radicale_said() {
  awk -v put="Bad PUT request on '$1'" 'index($0, put) { on = 1 } on && (/^Traceback/ || (/^\[/ && !index($0, put))) { exit }
    on { print }' "$E2E_DIR/radicale.log" | sed 's/^\[[^]]*\] \[[^]]*\] \[[A-Z]*\] //' | one_line
}

# check_cards FIXTURE WAY VDIR: the card files of VDIR against the peers.
check_cards() {
  local name=$1 way=$2 vdir=$3 files=() f
  for f in "$vdir"/*.vcf; do [ -e "$f" ] && files+=("$f"); done
  local records
  records=$(($(wc -l <"$dir/records.csv") - 1))
  [ "${#files[@]}" -eq "$records" ] || refuse "$name" "$way" "" kivoran "$records records, ${#files[@]} card files"

  # vobject, which names the cards for the report.
  local forged=()
  case $name in forged-*) forged=(--forged "$fixture" "$dir/records.csv") ;; esac
  labels=()
  $python "$here/peers_accept_vobject.py" "$vdir" "${forged[@]}" >"$dir/vobject.out" 2>&1 ||
    e2e_fail "the vobject check of $name ($way) failed: $(cat "$dir/vobject.out")"
  local kind file peer text
  while IFS=$'\t' read -r kind file peer text; do
    case $kind in
      LABEL) labels[$file]=$peer ;;
      REFUSED) refuse "$name" "$way" "$file" "$peer" "$text" ;;
    esac
  done <"$dir/vobject.out"

  # khard lists the vdir; where it does not list every card, it is asked
  # about each card alone, to name the ones it refuses.
  khard_config "$vdir" "$dir/khard.conf"
  local status=0 listed
  LC_ALL=C.UTF-8 khard -c "$dir/khard.conf" list -p >"$dir/khard.out" 2>"$dir/khard.err" || status=$?
  listed=$(grep -c . "$dir/khard.out")
  if [ "$status" -ne 0 ] || [ "$listed" -ne "${#files[@]}" ]; then
    local named=$fixture_refusals one=$dir/one
    for f in "${files[@]}"; do
      rm -rf "$one"
      mkdir "$one"
      cp "$f" "$one/"
      khard_config "$one" "$dir/khard1.conf"
      if ! LC_ALL=C.UTF-8 khard -c "$dir/khard1.conf" list -p >"$dir/khard1.out" 2>"$dir/khard1.err"; then
        refuse "$name" "$way" "${f##*/}" khard "$(khard_said "$dir/khard1.err")"
      elif [ "$(grep -c . "$dir/khard1.out")" -ne 1 ]; then
        refuse "$name" "$way" "${f##*/}" khard "listed $(grep -c . "$dir/khard1.out") cards: $(khard_said "$dir/khard1.err")"
      fi
    done
    [ "$fixture_refusals" -gt "$named" ] ||
      refuse "$name" "$way" "" khard "exit $status, $listed of ${#files[@]} cards listed: $(khard_said "$dir/khard.err")"
  fi

  # Radicale stores each card in an address book of this fixture and way.
  local book code i=0
  book="/user/$(printf '%s' "$name-$way" | tr -c 'A-Za-z0-9.-' '-')/"
  code=$(dav_mkcol "$base$book")
  [ "$code" = 201 ] || e2e_fail "the address book for $name ($way) could not be made: HTTP $code"
  for f in "${files[@]}"; do
    i=$((i + 1))
    code=$(curl -s -o "$dir/put.out" -w '%{http_code}' -u user:pass -X PUT -H 'Content-Type: text/vcard; charset=utf-8' \
      -H 'If-None-Match: *' --data-binary @"$f" "$base$book$i.vcf")
    case $code in
      201 | 204) ;;
      *)
        text=$(radicale_said "$book$i.vcf")
        refuse "$name" "$way" "${f##*/}" Radicale "HTTP $code: ${text:-$(one_line <"$dir/put.out")}" ;;
    esac
  done
}

# check_fixture FIXTURE: import into a fresh folder, then the cards of
# export --vdir and of sync; prints its refusals, or its PASS line.
check_fixture() {
  fixture=$1
  name=${fixture##*/}
  dir=$E2E_DIR/$name
  work=$dir/work
  fixture_refusals=0
  mkdir -p "$work" "$dir/vdir" "$dir/sync"
  printf '%s\r\n' "$settings" >"$work/KIVORAN.CFG"
  if ! "$bin" -C "$work" import "$fixture" >"$dir/import.out" 2>&1; then
    refuse "$name" import "" "kivoran import" "$(one_line <"$dir/import.out")"
    return
  fi
  "$bin" -C "$work" export >"$dir/records.csv" 2>"$dir/export.err" ||
    refuse "$name" export "" "kivoran export" "$(one_line <"$dir/export.err")"

  "$bin" -C "$work" export --vdir "$dir/vdir" >"$dir/vdir.out" 2>&1 ||
    refuse "$name" "export --vdir" "" "kivoran export --vdir" "$(one_line <"$dir/vdir.out")"
  check_cards "$name" "export --vdir" "$dir/vdir"
  "$bin" -C "$work" sync "$dir/sync" >"$dir/sync.out" 2>&1 ||
    refuse "$name" sync "" "kivoran sync" "$(one_line <"$dir/sync.out")"
  check_cards "$name" sync "$dir/sync"

  case $name in
    forged-*)
      "$bin" -C "$work" export --format vcard >"$dir/records.vcard" 2>/dev/null ||
        refuse "$name" "export --format vcard" "" "kivoran export --format vcard" "exit $?"
      local format i found
      for format in vcard csv; do
        for i in 0 1 2; do
          found=$(LC_ALL=C grep -a -o -F "${separators[$i]}" "$dir/records.$format" | wc -l)
          [ "$found" -eq 0 ] ||
            refuse "$name" "export --format $format" "" kivoran "the output carries $found ${separator_names[$i]}"
        done
      done ;;
  esac
  [ "$fixture_refusals" -gt 0 ] ||
    e2e_pass "$name: its $(($(wc -l <"$dir/records.csv") - 1)) cards, from export --vdir and from sync, taken by khard, vobject and Radicale"
}

# The fixtures side by side, each in a job of its own; their reports in
# the order of their names. A job that fails (e2e_fail) fails the test.
fixture_list=("$fixtures"/*)
[ -e "${fixture_list[0]}" ] || e2e_fail "no fixtures in $fixtures"
pids=()
for fixture in "${fixture_list[@]}"; do
  check_fixture "$fixture" >"$E2E_DIR/${fixture##*/}.report" 2>&1 &
  pids+=($!)
done
failed=0
refusals=0
for i in "${!fixture_list[@]}"; do
  wait "${pids[$i]}" || failed=1
  report=$E2E_DIR/${fixture_list[$i]##*/}.report
  grep '^PASS' "$report"
  grep -v '^PASS' "$report" >&2
  refusals=$((refusals + $(grep -c '^REFUSED' "$report")))
done
[ "$refusals" -eq 0 ] || e2e_fail "$refusals refusals (above)"
[ "$failed" -eq 0 ] || e2e_fail "a fixture's check did not finish (above)"
